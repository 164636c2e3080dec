#pragma once

#include "charboundary.h"

#include <optional>
#include <string>
#include <string_view>

namespace qirt {

// The encoding a file was found to be in: its name as iconv knows it, and where its
// characters begin. Lengths and offsets still count bytes; the encoding only tells the bar how
// to decode them and where a view may start.
struct Encoding {
    std::string name;
    CharBoundary boundary;

    static Encoding utf8() { return {"UTF-8", CharBoundary::utf8()}; }
    // Shift-JIS with the Windows mapping: 0x5C is "\", 0x8740 is "①".
    static Encoding cp932() { return {"CP932", CharBoundary::shiftJis()}; }
    // The encoding a detector named, in the Windows form where one exists (Shift-JIS as CP932,
    // EUC-KR as CP949, Big5 as CP950); CP932 for a name this program cannot decode.
    static Encoding fromDetectorName(std::string_view name);
    // The same, or nothing for no name or one that this program cannot read: every name that
    // this program knows is here, once.
    static std::optional<Encoding> named(std::string_view name);
};

// How much of a file's text the choice looks at, whatever the size of the file.
inline constexpr std::size_t kEncodingSample = std::size_t{1} << 20;

// How cleanly bytes read in an encoding: the characters of U+0080 and up that they make, and
// the places where they refute it.
struct Tally {
    std::size_t wide = 0;
    std::size_t bad = 0;

    // Damage is not identity: bytes are taken to be of an encoding when they refute it
    // nowhere, or in few places against many characters. Measured on the test corpus, text in
    // another encoding gives at most one such character for each place (short texts in EUC-JP
    // read as UTF-8), and text with one stray byte at least six: three lies between.
    static constexpr std::size_t kGoodPerBad = 3;
    bool overwhelming() const noexcept { return bad == 0 || wide >= kGoodPerBad * bad; }
};

// How cleanly bytes read as UTF-8; a character cut short at the very end counts as neither.
// The tally stops early once the bytes have refuted UTF-8 often enough that no text that is
// overwhelmingly UTF-8 begins so.
Tally tallyUtf8(std::string_view bytes) noexcept;
// Whether bytes are valid UTF-8, allowing a character cut short at the very end.
inline bool isUtf8(std::string_view bytes) noexcept {
    return tallyUtf8(bytes).bad == 0;
}
// Where the first byte that is not ASCII stands in bytes, or their size when there is none.
std::size_t firstNonAscii(std::string_view bytes) noexcept;

// The length of the UTF-8 character at s[i], i < s.size(): 1 to 4 when it is whole and valid,
// 0 when the bytes there are not UTF-8, -1 when a valid start is cut short by the end of s.
int utf8CharLength(std::string_view s, std::size_t i) noexcept;

} // namespace qirt
