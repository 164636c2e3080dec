#pragma once

#include "encoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace qirt {

// The double-byte encodings that a text which is not UTF-8 may be in, each with the language
// whose characters its text is scored against.
enum class Language { Japanese, SimplifiedChinese, TraditionalChinese, Korean };

struct Candidate {
    Encoding encoding;
    Language language;
};

// CP932, EUC-JP, GB18030, CP950 (Big5) and CP949, in that order of preference.
const std::array<Candidate, 5>& cjkCandidates();

// The text that bytes make in an encoding, and how cleanly they make it. A place refutes the
// encoding where it has a sequence that the encoding cannot read (it reads as U+FFFD), or a
// character that plain text does not hold (controls other than tab, line ends and form feed;
// private-use characters). A character cut short at the very end is left out.
struct Reading {
    std::u16string text;
    Tally tally;
};
Reading readAs(const Encoding& encoding, std::string_view bytes);

// How plausible a reading is in a language: the share of its characters from U+0080 up that
// are among the characters that make up most of that language's real text, each place that
// refutes the encoding counted as a character that is not; 0 for none.
double plausibility(const Reading& reading, Language language);

} // namespace qirt
