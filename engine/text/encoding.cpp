#include "encoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace qirt {
namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// The length of the UTF-8 character that begins with b, or 0 if no character begins so.
int utf8Length(unsigned char b) {
    if (b < 0x80) {
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        return 4;
    }
    return 0;
}

// The second byte's range narrows for some first bytes: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool secondByteFits(unsigned char first, unsigned char second) {
    switch (first) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return (second & 0xC0) == 0x80;
    }
}

} // namespace

int utf8CharLength(std::string_view s, std::size_t i) noexcept {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = utf8Length(b);
    for (int k = 1; k < n; ++k) {
        if (i + static_cast<std::size_t>(k) >= s.size()) {
            return -1;
        }
        const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if (k == 1 ? !secondByteFits(b, c) : (c & 0xC0) != 0x80) {
            return 0;
        }
    }
    return n;
}

namespace {

// Whether the eight bytes at bytes[i] are all ASCII, as in runs of nearly any text.
bool asciiEight(std::string_view bytes, std::size_t i) noexcept {
    std::uint64_t eight = 0;
    if (i + sizeof eight > bytes.size()) {
        return false;
    }
    std::memcpy(&eight, bytes.data() + i, sizeof eight);
    return (eight & 0x8080808080808080U) == 0;
}

} // namespace

std::size_t firstNonAscii(std::string_view bytes) noexcept {
    std::size_t i = 0;
    while (asciiEight(bytes, i)) {
        i += 8;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) {
        ++i;
    }
    return i;
}

// How many places refute UTF-8, with too few characters between them, before the tally stops.
constexpr std::size_t kEnoughToRefute = 16;

Tally tallyUtf8(std::string_view bytes) noexcept {
    Tally tally;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (asciiEight(bytes, i)) {
            i += 8;
            continue;
        }
        const int n = utf8CharLength(bytes, i);
        if (n < 0) {
            break; // a character cut short by the end of the sample
        }
        if (n == 0) {
            ++tally.bad;
            // Text in another encoding refutes UTF-8 at nearly every character: once it has
            // done so often enough with too few characters between, the rest cannot change
            // the answer for any text, and the tally stops at a bounded cost.
            if (tally.bad >= kEnoughToRefute && !tally.overwhelming()) {
                break;
            }
            i += CharBoundary::utf8().charLength(bytes, i);
            continue;
        }
        tally.wide += n > 1 ? 1 : 0;
        i += static_cast<std::size_t>(n);
    }
    return tally;
}

std::optional<Encoding> Encoding::named(std::string_view name) {
    const std::string n = upper(name);
    if (n == "UTF-8" || n == "ASCII") {
        return Encoding::utf8();
    }
    if (n == "SHIFT_JIS" || n == "SJIS" || n == "CP932" || n == "WINDOWS-31J") {
        return Encoding::cp932();
    }
    if (n == "EUC-JP") {
        return Encoding{"EUC-JP", CharBoundary::eucJp()};
    }
    if (n == "GB18030" || n == "GBK" || n == "GB2312" || n == "HZ-GB-2312") {
        return Encoding{"GB18030", CharBoundary::gb18030()};
    }
    if (n == "BIG5" || n == "CP950" || n == "EUC-TW") {
        return Encoding{"CP950", CharBoundary::doubleByte({{0x81, 0xFE}})};
    }
    if (n == "EUC-KR" || n == "UHC" || n == "CP949") {
        return Encoding{"CP949", CharBoundary::doubleByte({{0x81, 0xFE}})};
    }
    // Single-byte code pages decode byte by byte; anything else (UTF-16, ISO-2022 and such)
    // this program does not read.
    static constexpr std::array<std::string_view, 6> singleBytePrefixes = {
        "ISO-8859-", "WINDOWS-125", "KOI8-", "IBM8", "MAC-", "TIS-620"};
    for (const std::string_view prefix : singleBytePrefixes) {
        if (n.rfind(prefix, 0) == 0) {
            return Encoding{n, CharBoundary::singleByte()};
        }
    }
    return std::nullopt;
}

Encoding Encoding::fromDetectorName(std::string_view name) {
    return named(name).value_or(cp932());
}

} // namespace qirt
