/*
 * Scores how plausible a byte sample is in each candidate CJK encoding. readAs decodes the sample
 * to UTF-16 and tallies refuting characters and other non-ASCII ones. plausibility divides the
 * characters found in the language's common-character table by those tallies. Candidates come in
 * preference order from one table built on first use.
 */
#include "candidates.h"

#include "conversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace qirt {
namespace {

#include "cjkcommon.inc"

bool implausible(char16_t c) {
    const bool control = (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') ||
                         (c >= 0x7F && c < 0xA0);
    const bool privateUse = c >= 0xE000 && c <= 0xF8FF;
    return control || privateUse || c == 0xFFFD;
}

// plausibility binary-searches these tables, so each must be sorted ascending; a value outside the
// enum gets an empty table.
std::span<const char16_t> commonCharacters(Language language) {
    switch (language) {
    case Language::Japanese:
        return kJaCommon;
    case Language::SimplifiedChinese:
        return kZhCnCommon;
    case Language::TraditionalChinese:
        return kZhTwCommon;
    case Language::Korean:
        return kKoCommon;
    }
    return {};
}

} // namespace

const std::array<Candidate, 5>& cjkCandidates() {
    static const std::array<Candidate, 5> all = {
        Candidate{Encoding::cp932(), Language::Japanese},
        Candidate{Encoding::fromDetectorName("EUC-JP"), Language::Japanese},
        Candidate{Encoding::fromDetectorName("GB18030"), Language::SimplifiedChinese},
        Candidate{Encoding::fromDetectorName("BIG5"), Language::TraditionalChinese},
        Candidate{Encoding::fromDetectorName("CP949"), Language::Korean},
    };
    return all;
}

Reading readAs(const Encoding& encoding, std::string_view bytes) {
    std::string utf16;
    Conversion(encoding.name, "UTF-16LE")
        .convert(bytes, utf16, std::string_view("\xFD\xFF", 2),
                 [&encoding](std::string_view b, std::size_t k) {
                     return encoding.boundary.charLength(b, k);
                 });
    Reading reading;
    reading.text.resize(utf16.size() / sizeof(char16_t));
    std::memcpy(reading.text.data(), utf16.data(), reading.text.size() * sizeof(char16_t));
    // U+FFFD and the other refuting characters count only as bad, never as wide, and ASCII counts
    // as neither.
    for (const char16_t c : reading.text) {
        if (implausible(c)) {
            ++reading.tally.bad;
        } else if (c >= 0x80) {
            ++reading.tally.wide;
        }
    }
    return reading;
}

double plausibility(const Reading& reading, Language language) {
    const std::span<const char16_t> common = commonCharacters(language);
    std::size_t known = 0;
    for (const char16_t c : reading.text) {
        known += c >= 0x80 && std::binary_search(common.begin(), common.end(), c) ? 1 : 0;
    }
    const std::size_t all = reading.tally.wide + reading.tally.bad;
    // For example, 80 wide, 20 bad and 60 known give 0.6, and text all in ASCII gives 0.
    return all == 0 ? 0.0 : static_cast<double>(known) / static_cast<double>(all);
}

} // namespace qirt
