// Any message: the box shows it unchanged, or with one "." added exactly when its last byte
// sorts above ".".
#include "errortext.h"
#include "fuzzing.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    const std::string shown = qirt::errorBoxText(message);
    const bool dotted = size != 0 && data[size - 1] > '.';
    require(shown.size() == size + (dotted ? 1 : 0));
    require(std::string_view(shown).substr(0, size) == message);
    require(!dotted || shown.back() == '.');
    // Shown once more, a text that got its "." gets no second one.
    require(!dotted || qirt::errorBoxText(shown) == shown);
    return 0;
}
