// Any bytes as the start of a file: the encoding chosen is one the bar can decode, valid UTF-8
// is always read as UTF-8, the choice depends on the bytes alone, and the readings are weighed
// on a window inside the bytes and no larger than its bound. Text converted as it loads
// (UTF-16 and UTF-32 with their marks, ISO-2022-JP) is told by a name that iconv converts from. The
// bytes lie in a buffer of their own size, so that a read past them is caught by AddressSanitizer.
#include "conversion.h"
#include "detection.h"
#include "encoding.h"
#include "fuzzing.h"
#include "linelist.h"
#include "textdecoder.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qirt::Encoding found = qirt::detectEncoding(text);
    // Throws, and so crashes, for a name iconv lacks; decodes the text as the bar would.
    (void)qirt::TextDecoder(found).toUtf8(text);
    if (isStrictUtf8(text)) {
        require(found.name == "UTF-8");
    }
    require(qirt::detectEncoding(text).name == found.name);
    const std::string converted =
        qirt::encodingConvertedOnRead(text.substr(0, qirt::LineList::kConvertedHead));
    if (!converted.empty()) {
        // Throws, and so crashes, for a name iconv lacks.
        (void)qirt::Conversion(converted, "UTF-8");
    }
    const std::string_view weighed = qirt::weighedWindow(text);
    require(weighed.size() <= qirt::kWeighedSample);
    require(weighed.empty() || (weighed.data() >= text.data() &&
                                weighed.data() + weighed.size() <= text.data() + text.size()));
    return 0;
}
