#pragma once

#include <cstdint>

// The numbers of the reading rules, in one place. The rules were fixed against a bar 800 pixels
// wide in a 12-pixel font and a wheel that sends 120 a notch; the numbers say how they meet.
namespace qirt::rules {

// The wheel delta of one notch of a standard mouse wheel: the unit that X11, Wayland and Qt
// all report one detent in.
inline constexpr int kNotch = 120;

// The bar is taken to hold one byte for each this many pixels of the window's outer width:
// the advance of a half-width character in the bar's 12-pixel font, so that a line of ASCII
// or of two-byte CJK characters fills about as much of the bar as the bar is taken to hold.
inline constexpr std::int64_t kPixelsPerByte = 6;

// The window's outer width until it is told otherwise, in pixels: the width the window opens
// with, and the least width the bar decodes text for.
inline constexpr int kInitialOuterWidth = 800;

// A long line scrolls until the rest of it is this many bytes short of what the bar holds,
// not until it just fits: the end of a line is read with room to spare, never cut by the
// bar's edge.
inline constexpr std::int64_t kScrollSlack = 10;

// A wheel step in a long line moves the view by its delta over this many bytes: 12 bytes a
// notch, six full-width characters, a step the eye can follow.
inline constexpr int kDeltaPerSidewaysByte = 10;

// A tick in a long line moves the view this many bytes, two full-width characters: slow
// enough to read at the speeds auto-advance offers.
inline constexpr std::int64_t kTickSidewaysBytes = 4;

} // namespace qirt::rules
