#include "errortext.h"

namespace qirt {

std::string errorBoxText(std::string_view message) {
    std::string text(message);
    // In UTF-8 the first byte of a character of two or more bytes is 0xC2 or above, like
    // every byte that follows it, so the last byte decides as the first byte of that
    // character would.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text.push_back('.');
    }
    return text;
}

} // namespace qirt
