// Any bytes as the start of a file: the encoding chosen is one the bar can decode, valid UTF-8
// is always read as UTF-8, and the choice depends on the bytes alone.
#include "encoding.h"
#include "fuzzing.h"
#include "textdecoder.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qirt::Encoding found = qirt::detectEncoding(text);
    qirt::TextDecoder decoder(found); // throws, and so crashes, for a name iconv lacks
    if (isStrictUtf8(text)) {
        require(found.name == "UTF-8");
    }
    require(qirt::detectEncoding(text).name == found.name);
    return 0;
}
