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

// The text that bytes make in an encoding, or nothing when the bytes refute it: a sequence
// the encoding cannot read, or characters that plain text does not hold (controls other than
// tab, line ends and form feed; private-use characters). A character cut short at the very end
// is left out.
std::optional<std::u16string> decodeStrictly(const Encoding& encoding, std::string_view bytes);

// How plausible text is in a language: the share of its characters from U+0080 up that are
// among the characters that make up most of that language's real text; 0 for none.
double plausibility(std::u16string_view text, Language language);

} // namespace qirt
