/*
 * Decodes a sample of bytes strictly into UTF-16 through iconv, turning down any reading that
 * fails or yields characters plain text lacks, and scores a decoded text by how many of its
 * non-ASCII characters are in a per-language table of common characters. The fixed candidate list
 * pairs each double-byte encoding with the language it is scored against. Converter ties the iconv
 * handle's lifetime to scope.
 */
#include "candidates.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <span>

namespace qirt {
namespace {

#include "cjkcommon.inc"

// Rejects C0 controls other than tab, LF, CR and form feed, the C1 range 0x7F–0x9F, BMP private
// use and U+FFFD.
bool implausible(char16_t c) {
    const bool control = (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') ||
                         (c >= 0x7F && c < 0xA0);
    const bool privateUse = c >= 0xE000 && c <= 0xF8FF;
    return control || privateUse || c == 0xFFFD;
}

// The tables are binary-searched in plausibility, so each must be sorted ascending.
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

// Closes the converter on every way out.
class Converter {
public:
    // iconv_open returns (iconv_t)-1 on failure, which valid() tests for.
    explicit Converter(const std::string& from) : cd_(iconv_open("UTF-16LE", from.c_str())) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); } // NOLINT
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

} // namespace

// Built once on first call; the order is the preference order, since equal scores go to the
// earlier candidate.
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

std::optional<std::u16string> decodeStrictly(const Encoding& encoding, std::string_view bytes) {
    const Converter converter(encoding.name);
    if (!converter.valid()) {
        return std::nullopt;
    }
    std::u16string text;
    char* in = const_cast<char*>(bytes.data()); // iconv does not write its input
    std::size_t inLeft = bytes.size();
    // When the 2048-unit buffer fills, iconv fails with E2BIG; the loop keeps what was produced
    // and converts the rest.
    std::array<char16_t, 2048> buffer{};
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(buffer.data());
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(converter.get(), &in, &inLeft, &out, &outLeft);
        // errno is saved before append can change it.
        const int error = errno;
        const auto produced = (sizeof buffer - outLeft) / sizeof(char16_t);
        text.append(buffer.data(), produced);
        if (result != static_cast<std::size_t>(-1)) {
            break;
        }
        if (error == EINVAL) {
            break; // a character cut short at the end
        }
        if (error != E2BIG) {
            return std::nullopt;
        }
    }
    // Checked only after the whole text is decoded, so one implausible character anywhere refutes
    // the encoding.
    if (std::any_of(text.begin(), text.end(), implausible)) {
        return std::nullopt;
    }
    return text;
}

double plausibility(std::u16string_view text, Language language) {
    const std::span<const char16_t> common = commonCharacters(language);
    std::size_t wide = 0;
    std::size_t known = 0;
    for (const char16_t c : text) {
        if (c < 0x80) {
            continue;
        }
        ++wide;
        known += std::binary_search(common.begin(), common.end(), c) ? 1 : 0;
    }
    // For example, four characters from U+0080 up with three in the table score 0.75; ASCII-only
    // text scores 0.
    return wide == 0 ? 0.0 : static_cast<double>(known) / static_cast<double>(wide);
}

} // namespace qirt
