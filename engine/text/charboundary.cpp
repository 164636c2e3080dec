/*
 * Finds where characters begin in five encoding families. Double-byte code pages use the parity of
 * lead bytes, UTF-8 skips continuation bytes, and EUC-JP and GB18030 back up to a byte that stands
 * alone, then parse forward with charLength. align and isTrail take 1-based positions through
 * byteAt, while charLength takes a 0-based index.
 */
#include "charboundary.h"

#include <algorithm>

namespace qirt {
namespace {

std::uint8_t byteAt(std::string_view s, std::int64_t i) {
    return static_cast<std::uint8_t>(s[static_cast<std::size_t>(i - 1)]);
}

bool isDigit(std::uint8_t b) {
    return b >= 0x30 && b <= 0x39;
}

} // namespace

CharBoundary
CharBoundary::doubleByte(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> leadRanges) {
    CharBoundary b(Family::SingleByte);
    for (const auto& [first, last] : leadRanges) {
        // The loop counter is int, not uint8_t, so a range ending at 0xFF still ends the loop; the
        // family becomes double-byte only if some range holds a byte.
        for (int v = first; v <= last; ++v) {
            b.lead_[static_cast<std::size_t>(v)] = true;
            b.family_ = Family::DoubleByte;
        }
    }
    return b;
}

CharBoundary CharBoundary::shiftJis() {
    return doubleByte({{0x81, 0x9F}, {0xE0, 0xFC}});
}

bool CharBoundary::isTrail(std::string_view s, std::int64_t position) const noexcept {
    if (family_ != Family::DoubleByte || position < 1 ||
        position > static_cast<std::int64_t>(s.size()) || byteAt(s, position) == 0) {
        return false;
    }
    std::int64_t leads = 0;
    // Lead values can also be trail bytes, so parity decides: in 41 81 81 81, position 3 has one
    // lead before it (a trail) and position 4 has two (a lead).
    for (std::int64_t j = position - 1; j >= 1 && lead_[byteAt(s, j)]; --j) {
        ++leads;
    }
    return leads % 2 == 1;
}

std::size_t CharBoundary::charLength(std::string_view s, std::size_t index) const noexcept {
    const auto b = static_cast<std::uint8_t>(s[index]);
    std::size_t n = 1;
    switch (family_) {
    case Family::SingleByte:
    case Family::Utf8:
        break;
    case Family::DoubleByte:
        n = lead_[b] ? 2 : 1;
        break;
    case Family::EucJp:
        n = b == 0x8F ? 3 : (b == 0x8E || b >= 0xA1) && b != 0xFF ? 2 : 1;
        break;
    case Family::Gb18030:
        if (b >= 0x81 && b <= 0xFE) {
            n = index + 1 < s.size() && isDigit(static_cast<std::uint8_t>(s[index + 1])) ? 4 : 2;
        }
        break;
    }
    // This is clamped so a character cut short at the end counts as the bytes that remain: a lone
    // final GB18030 lead byte gives 1.
    return std::min(n, s.size() - index);
}

std::int64_t CharBoundary::alignFromAnchor(std::string_view s, std::int64_t position,
                                           std::uint8_t anchorBelow) const noexcept {
    // A byte below anchorBelow is a character of its own in this encoding: parse forward from
    // the last one before the position to the character that holds it.
    std::int64_t p = position - 1;
    while (p >= 1 && byteAt(s, p) >= anchorBelow) {
        --p;
    }
    // p is now the first byte after the anchor, or 1, where a character begins, and parsing stops
    // at or past position. For EUC-JP 41 A4 A2, position 3 backs up to 1, starts at 2, steps 2 and
    // returns 4, one past the end.
    ++p;
    while (p < position) {
        p += static_cast<std::int64_t>(charLength(s, static_cast<std::size_t>(p - 1)));
    }
    return p;
}

std::int64_t CharBoundary::align(std::string_view s, std::int64_t position) const noexcept {
    const auto len = static_cast<std::int64_t>(s.size());
    if (position < 1 || position > len) {
        return position;
    }
    switch (family_) {
    case Family::SingleByte:
        return position;
    case Family::DoubleByte:
        // Once: the byte after a trail byte begins a character.
        return isTrail(s, position) ? position + 1 : position;
    case Family::Utf8:
        for (int steps = 0; steps < 3 && position <= len && (byteAt(s, position) & 0xC0) == 0x80;
             ++steps) {
            ++position;
        }
        return position;
    case Family::EucJp:
        return byteAt(s, position) < 0x80 ? position : alignFromAnchor(s, position, 0x80);
    case Family::Gb18030:
        return byteAt(s, position) < 0x30 ? position : alignFromAnchor(s, position, 0x30);
    }
    return position;
}

} // namespace qirt
