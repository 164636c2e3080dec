#include "textdecoder.h"

namespace qirt {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// UTF-8 is checked here rather than by iconv, which lets code points past U+10FFFF through.
std::string validUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t run = 0; // where the current run of valid characters began
    std::size_t i = 0;
    while (i < bytes.size()) {
        const int n = utf8CharLength(bytes, i);
        if (n > 0) {
            i += static_cast<std::size_t>(n);
            continue;
        }
        out.append(bytes.substr(run, i - run));
        if (n < 0) {
            return out; // a character cut short at the end
        }
        out.append(kReplacement);
        i += CharBoundary::utf8().charLength(bytes, i);
        run = i;
    }
    out.append(bytes.substr(run));
    return out;
}

} // namespace

TextDecoder::TextDecoder(const Encoding& encoding)
    : encoding_(encoding), conversion_(encoding.name, "UTF-8") {}

std::string TextDecoder::toUtf8(std::string_view bytes) {
    if (encoding_.boundary.family() == CharBoundary::Family::Utf8) {
        return validUtf8(bytes);
    }
    std::string out;
    out.reserve(bytes.size() * 3 / 2 + 16);
    conversion_.convert(bytes, out, kReplacement, [this](std::string_view b, std::size_t k) {
        return encoding_.boundary.charLength(b, k);
    });
    return out;
}

} // namespace qirt
