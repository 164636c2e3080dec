#pragma once

#include "encoding.h"

#include <cstddef>
#include <string_view>

namespace qirt {

// Chooses the encoding of a file from the first bytes of its text: UTF-8 when they are
// overwhelmingly UTF-8 (ASCII included, a byte-order mark allowed), otherwise what the detector
// answers unless the bytes refute it or a double-byte encoding reads them more plausibly; a
// single-byte code page when nothing reads them as text. The evidence is taken from the first
// byte that is not ASCII on.
Encoding detectEncoding(std::string_view text);

// How much of the text the double-byte readings are weighed on: a thousand characters and
// more, enough for any real text to show its language, and a bound on the cost.
inline constexpr std::size_t kWeighedSample = std::size_t{4} << 10;
// The part of text that the readings are weighed on: kWeighedSample bytes from the first byte
// that is not ASCII, within the sample.
std::string_view weighedWindow(std::string_view text) noexcept;

} // namespace qirt
