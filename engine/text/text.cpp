/*
 * Trims blank bytes from a byte string's two ends and cuts a 1-based slice from it; both return
 * views into the caller's bytes.
 */
#include "text.h"

#include <algorithm>

namespace qirt {
namespace {

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

} // namespace

std::string_view trimmed(std::string_view s) noexcept {
    const auto first = std::find_if_not(s.begin(), s.end(), isBlank);
    if (first == s.end()) {
        return {};
    }
    // The base of the reverse hit points one past the last byte that is not blank.
    const auto last = std::find_if_not(s.rbegin(), s.rend(), isBlank).base();
    return {first, last};
}

std::string_view slice(std::string_view s, std::int64_t i, std::int64_t n) noexcept {
    const auto len = static_cast<std::int64_t>(s.size());
    if (i > len || n < 1) {
        return {};
    }
    // For example, slice("hello", 3, 9) gives from 2 and count min(9, 3) = 3, so "llo".
    const std::int64_t from = std::max<std::int64_t>(i, 1) - 1;
    const std::int64_t count = std::min(n, len - from);
    return s.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
}

} // namespace qirt
