#include "encoding.h"

#include "candidates.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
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

namespace {

// Whether the eight bytes at bytes[i] are all ASCII, as in runs of nearly any text.
bool asciiEight(std::string_view bytes, std::size_t i) noexcept {
    std::uint64_t eight = 0;
    if (i + sizeof eight > bytes.size()) {
        return false;
    }
    std::memcpy(&eight, bytes.data() + i, sizeof eight);
    return (eight & 0x8080808080808080U) == 0;
}

} // namespace

std::size_t firstNonAscii(std::string_view bytes) noexcept {
    std::size_t i = 0;
    while (asciiEight(bytes, i)) {
        i += 8;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) {
        ++i;
    }
    return i;
}

// How many places refute UTF-8, with too few characters between them, before the tally stops.
constexpr std::size_t kEnoughToRefute = 16;

Tally tallyUtf8(std::string_view bytes) noexcept {
    Tally tally;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (asciiEight(bytes, i)) {
            i += 8;
            continue;
        }
        const int n = utf8CharLength(bytes, i);
        if (n < 0) {
            break; // a character cut short by the end of the sample
        }
        if (n == 0) {
            ++tally.bad;
            // Text in another encoding refutes UTF-8 at nearly every character: once it has
            // done so often enough with too few characters between, the rest cannot change
            // the answer for any text, and the tally stops at a bounded cost.
            if (tally.bad >= kEnoughToRefute && !tally.overwhelming()) {
                break;
            }
            i += CharBoundary::utf8().charLength(bytes, i);
            continue;
        }
        tally.wide += n > 1 ? 1 : 0;
        i += static_cast<std::size_t>(n);
    }
    return tally;
}

namespace {

// How much of the text the detector reads.
constexpr std::size_t kDetectorSample = std::size_t{64} << 10;
// A double-byte reading must be this plausible to overrule a single-byte code page.
constexpr double kConvincing = 0.5;

// What the choice reads its evidence from: the sample from its first byte that is not ASCII,
// since a preamble in ASCII says nothing of the encoding.
std::string_view evidenceIn(std::string_view text) noexcept {
    const std::string_view sample = text.substr(0, std::min(text.size(), kEncodingSample));
    return sample.substr(firstNonAscii(sample));
}

// The encoding a detector named, or nothing for no answer or one this program cannot read:
// every name that this program knows is here, once.
std::optional<Encoding> encodingNamed(std::string_view name) {
    const std::string n = upper(name);
    if (n == "UTF-8" || n == "ASCII") {
        return Encoding::utf8();
    }
    if (n == "SHIFT_JIS" || n == "SJIS" || n == "CP932" || n == "WINDOWS-31J") {
        return Encoding::cp932();
    }
    if (n == "EUC-JP") {
        return Encoding{"EUC-JP", CharBoundary::eucJp()};
    }
    if (n == "GB18030" || n == "GBK" || n == "GB2312" || n == "HZ-GB-2312") {
        return Encoding{"GB18030", CharBoundary::gb18030()};
    }
    if (n == "BIG5" || n == "CP950" || n == "EUC-TW") {
        return Encoding{"CP950", CharBoundary::doubleByte({{0x81, 0xFE}})};
    }
    if (n == "EUC-KR" || n == "UHC" || n == "CP949") {
        return Encoding{"CP949", CharBoundary::doubleByte({{0x81, 0xFE}})};
    }
    // Single-byte code pages decode byte by byte; anything else (UTF-16, ISO-2022 and such)
    // this program does not read.
    static constexpr std::array<std::string_view, 6> singleBytePrefixes = {
        "ISO-8859-", "WINDOWS-125", "KOI8-", "IBM8", "MAC-", "TIS-620"};
    for (const std::string_view prefix : singleBytePrefixes) {
        if (n.rfind(prefix, 0) == 0) {
            return Encoding{n, CharBoundary::singleByte()};
        }
    }
    return std::nullopt;
}

} // namespace

Encoding Encoding::fromDetectorName(std::string_view name) {
    return encodingNamed(name).value_or(cp932());
}

Encoding detectEncoding(std::string_view text) {
    const std::string_view sample = text.substr(0, std::min(text.size(), kEncodingSample));
    if (tallyUtf8(sample).overwhelming()) {
        return Encoding::utf8();
    }
    const std::string_view evidence = evidenceIn(sample);
    // The detector's time grows with what it is given, up to 20 ms a MiB on repetitive text;
    // 64 KiB is plenty for any real text to show its encoding.
    const std::optional<Encoding> answer = encodingNamed(
        detectorAnswer(evidence.substr(0, std::min(evidence.size(), kDetectorSample))));
    // The detector's answer stands unless the bytes refute it or another double-byte encoding
    // reads them as cleanly; then every candidate that reads them overwhelmingly is scored by
    // how much of its text is made of the characters that real text of its language is mostly
    // made of.
    const bool answerIsSingleByte =
        answer && answer->boundary.family() == CharBoundary::Family::SingleByte;
    const std::string_view head = evidence.substr(0, std::min(evidence.size(), kWeighedSample));
    // A double-byte answer is one of the candidates, and is read with them.
    bool answerReads = answerIsSingleByte && readAs(*answer, head).tally.overwhelming();
    std::optional<Encoding> best;
    double bestScore = -1;
    int clean = 0;
    for (const Candidate& candidate : cjkCandidates()) {
        const Reading reading = readAs(candidate.encoding, head);
        if (!reading.tally.overwhelming()) {
            continue;
        }
        ++clean;
        const double score = plausibility(reading, candidate.language);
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
        return *answer; // the one double-byte reading
    }
    if (best) {
        return *best;
    }
    // Nothing reads the bytes as text: binary data, or text too damaged to tell. Read byte by
    // byte, each shows as what it is, and none is taken for part of a character.
    return answerIsSingleByte ? *answer : Encoding{"ISO-8859-1", CharBoundary::singleByte()};
}

std::string_view weighedWindow(std::string_view text) noexcept {
    const std::string_view evidence = evidenceIn(text);
    return evidence.substr(0, std::min(evidence.size(), kWeighedSample));
}

} // namespace qirt
