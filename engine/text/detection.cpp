#include "detection.h"

#include "candidates.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <uchardet.h>

namespace qirt {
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

std::string detectorAnswer(std::string_view text) {
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(
        uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), text.data(), text.size()) != 0) {
        return {};
    }
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name != nullptr ? std::string(name) : std::string();
}

} // namespace

Encoding detectEncoding(std::string_view text) {
    const std::string_view sample = text.substr(0, std::min(text.size(), kEncodingSample));
    if (tallyUtf8(sample).overwhelming()) {
        return Encoding::utf8();
    }
    const std::string_view evidence = evidenceIn(sample);
    // The detector's time grows with what it is given, up to 20 ms a MiB on repetitive text;
    // 64 KiB is plenty for any real text to show its encoding.
    const std::optional<Encoding> answer = Encoding::named(
        detectorAnswer(evidence.substr(0, std::min(evidence.size(), kDetectorSample))));
    // The detector's answer stands unless the bytes refute it or another double-byte encoding
    // reads them as cleanly; then every candidate that reads them overwhelmingly is scored by
    // how much of its text is made of the characters that real text of its language is mostly
    // made of.
    const bool answerIsSingleByte =
        answer && answer->boundary.family() == CharBoundary::Family::SingleByte;
    const std::string_view head = weighedWindow(sample);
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
