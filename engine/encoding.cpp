#include "encoding.h"

#include "candidates.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <uchardet.h>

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

std::string detectorAnswer(std::string_view text) {
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(
        uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), text.data(), text.size()) != 0) {
        return {};
    }
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name != nullptr ? upper(name) : std::string();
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

bool isUtf8(std::string_view bytes) noexcept {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII, most of nearly any text, eight bytes at a time.
        std::uint64_t eight = 0;
        if (i + sizeof eight <= bytes.size()) {
            std::memcpy(&eight, bytes.data() + i, sizeof eight);
            if ((eight & 0x8080808080808080U) == 0) {
                i += sizeof eight;
                continue;
            }
        }
        const int n = utf8CharLength(bytes, i);
        if (n <= 0) {
            return n < 0; // a character cut short by the end of the sample still counts
        }
        i += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// How much of the text candidates are decoded and scored in: a thousand characters and more,
// enough for any real text to show its language, and a bound on the cost.
constexpr std::size_t kWeighedSample = std::size_t{4} << 10;
// How much of the text the detector reads.
constexpr std::size_t kDetectorSample = std::size_t{64} << 10;
// A double-byte reading must be this plausible to overrule a single-byte code page.
constexpr double kConvincing = 0.5;

// The encoding a detector named, or nothing for no answer or one this program cannot read.
std::optional<Encoding> knownEncoding(std::string_view name) {
    const Encoding encoding = Encoding::fromDetectorName(name);
    const std::string n = upper(name);
    if (encoding.name == "CP932" && n != "SHIFT_JIS" && n != "SJIS" && n != "CP932" &&
        n != "WINDOWS-31J") {
        return std::nullopt;
    }
    return encoding;
}

} // namespace

Encoding Encoding::fromDetectorName(std::string_view name) {
    const std::string n = upper(name);
    if (n == "UTF-8" || n == "ASCII") {
        return utf8();
    }
    if (n == "SHIFT_JIS" || n == "SJIS" || n == "CP932" || n == "WINDOWS-31J") {
        return cp932();
    }
    if (n == "EUC-JP") {
        return {"EUC-JP", CharBoundary::eucJp()};
    }
    if (n == "GB18030" || n == "GBK" || n == "GB2312" || n == "HZ-GB-2312") {
        return {"GB18030", CharBoundary::gb18030()};
    }
    if (n == "BIG5" || n == "CP950" || n == "EUC-TW") {
        return {"CP950", CharBoundary::doubleByte({{0x81, 0xFE}})};
    }
    if (n == "EUC-KR" || n == "UHC" || n == "CP949") {
        return {"CP949", CharBoundary::doubleByte({{0x81, 0xFE}})};
    }
    // Single-byte code pages decode byte by byte; anything else (UTF-16, ISO-2022 and such)
    // this program does not read.
    static constexpr std::array<std::string_view, 6> singleBytePrefixes = {
        "ISO-8859-", "WINDOWS-125", "KOI8-", "IBM8", "MAC-", "TIS-620"};
    for (const std::string_view prefix : singleBytePrefixes) {
        if (n.rfind(prefix, 0) == 0) {
            return {n, CharBoundary::singleByte()};
        }
    }
    return cp932();
}

Encoding detectEncoding(std::string_view text) {
    const std::string_view sample = text.substr(0, std::min(text.size(), kEncodingSample));
    if (isUtf8(sample)) {
        return Encoding::utf8();
    }
    // The detector's time grows with what it is given, up to 20 ms a MiB on repetitive text;
    // 64 KiB is plenty for any real text to show its encoding.
    const std::optional<Encoding> answer =
        knownEncoding(detectorAnswer(sample.substr(0, std::min(sample.size(), kDetectorSample))));
    // The detector's answer stands unless the bytes refute it or another double-byte encoding
    // reads them as cleanly; then every clean candidate is scored by how much of its text is
    // made of the characters that real text of its language is mostly made of.
    const std::string_view head = sample.substr(0, std::min(sample.size(), kWeighedSample));
    const bool answerIsSingleByte =
        answer && answer->boundary.family() == CharBoundary::Family::SingleByte;
    // A double-byte answer is one of the candidates, and is decoded with them.
    bool answerReads = answerIsSingleByte && decodeStrictly(*answer, head).has_value();
    std::optional<Encoding> best;
    double bestScore = -1;
    int clean = 0;
    for (const Candidate& candidate : cjkCandidates()) {
        const std::optional<std::u16string> decoded = decodeStrictly(candidate.encoding, head);
        if (!decoded) {
            continue;
        }
        ++clean;
        const double score = plausibility(*decoded, candidate.language);
        const bool isAnswer = answer && answer->name == candidate.encoding.name;
        answerReads = answerReads || isAnswer;
        // Ties go to the detector's answer, then to the earlier candidate.
        if (score > bestScore || (score == bestScore && isAnswer)) {
            best = candidate.encoding;
            bestScore = score;
        }
    }
    if (answerReads && answerIsSingleByte) {
        return best && bestScore >= kConvincing ? *best : *answer;
    }
    if (answerReads && clean <= 1) {
        return *answer; // the one clean double-byte reading
    }
    return best ? *best : Encoding::cp932();
}

} // namespace qirt
