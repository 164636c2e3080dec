/*
 * Checks that detectEncoding names each sample's encoding, that TextDecoder turns the bytes into
 * the expected UTF-8, and the lower-level pieces behind both: isUtf8, CharBoundary::align, and
 * readAs refuting an encoding. Most checks are a case struct, a TestWithParam fixture, a TEST_P
 * body and a table given to INSTANTIATE_TEST_SUITE_P, which names each case by its name field. The
 * samples come from fixture files or from UTF-8 literals, passed through convert into the encoding
 * under test. Each table stands alone; no state passes between tests.
 */
#include "candidates.h"
#include "detection.h"
#include "encoding.h"
#include "engineutil.h"
#include "linelist.h"
#include "text.h"
#include "textdecoder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using qirt::CharBoundary;
using qirt::Encoding;

// Reads the whole file in binary, so CR LF and multi-byte sequences arrive untouched. A file that
// cannot be opened copies nothing and gives an empty string, so a missing fixture shows up as
// wrong content in the test that uses it.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QIRT_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// bytes is what the detector sees. text is the expected decode. encoding is the name
// detectEncoding must report, which is not always the name the bytes were converted with (see
// Big5).
struct CorpusCase {
    const char* name;
    std::string bytes;
    std::string text; // what it must decode to, in UTF-8
    const char* encoding;
};

class Corpus : public testing::TestWithParam<CorpusCase> {};

// Each file is found to be what it is, and decodes to the text it was made from.
TEST_P(Corpus, DetectedAndDecoded) {
    const CorpusCase& c = GetParam();
    // Decoding uses the detected encoding, not the expected one, so a wrong detection usually
    // fails both expectations.
    const Encoding found = qirt::detectEncoding(c.bytes);
    EXPECT_EQ(found.name, c.encoding);
    qirt::TextDecoder decoder(found);
    EXPECT_EQ(decoder.toUtf8(c.bytes), c.text);
}

std::vector<CorpusCase> corpus() {
    // line is everything before the first newline; if the fixture had none, substr with npos would
    // give the whole text.
    const std::string text = fixture("japanese.txt");
    const std::string line = text.substr(0, text.find('\n'));
    // These characters come from CP932's extensions to Shift_JIS, so the expected name is CP932.
    const std::string onlyInCp932 = "丸数字の①と、ローマ数字のⅢ、それに㈱と髙島屋の髙。";
    const std::string ascii = "Plain ASCII text, line one.\nAnd line two.\n";
    // The BOM case expects the BOM bytes to survive decoding. Big5 input is expected to be
    // reported as CP950. Pure ASCII is expected to be reported as UTF-8.
    return {
        {"Cp932CrLf", convert(withCrLf(text), "CP932"), withCrLf(text), "CP932"},
        {"EucJp", convert(text, "EUC-JP"), text, "EUC-JP"},
        {"Utf8", text, text, "UTF-8"},
        {"Utf8WithBom", "\xEF\xBB\xBF" + text, "\xEF\xBB\xBF" + text, "UTF-8"},
        {"Cp932OneLine", convert(line, "CP932"), line, "CP932"},
        {"EucJpOneLine", convert(line, "EUC-JP"), line, "EUC-JP"},
        {"Utf8OneLine", line, line, "UTF-8"},
        {"AsciiOnly", ascii, ascii, "UTF-8"},
        {"Cp932OnlyCharacters", convert(onlyInCp932, "CP932"), onlyInCp932, "CP932"},
        {"Cp932OnlyCharactersAlone", convert("①Ⅲ㈱髙", "CP932"), "①Ⅲ㈱髙", "CP932"},
        {"Gb18030", convert("我们都是中国人，这是一段简体中文文本。", "GB18030"),
         "我们都是中国人，这是一段简体中文文本。", "GB18030"},
        {"Big5", convert("我們都是台灣人，這是一段繁體中文文本。", "BIG5"),
         "我們都是台灣人，這是一段繁體中文文本。", "CP950"},
        {"KoreanUhc", convert("대한민국은 민주공화국이다. 이것은 한국어 문장입니다.", "CP949"),
         "대한민국은 민주공화국이다. 이것은 한국어 문장입니다.", "CP949"},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, testing::ValuesIn(corpus()),
                         [](const auto& info) { return std::string(info.param.name); });

// The first kEncodingSample bytes are all ASCII. The 0x82 0xA0 after them is not valid UTF-8, but
// it lies past the sampled prefix, so the answer stays UTF-8.
TEST(DetectEncoding, LooksAtABoundedPrefixOnly) {
    // Valid UTF-8 for the whole sample, whatever follows it.
    const std::string text = std::string(qirt::kEncodingSample, 'a') + "\x82\xa0";
    EXPECT_EQ(qirt::detectEncoding(text).name, "UTF-8");
}

TEST(DetectEncoding, AFileKeepsItsEncoding) {
    // fromBytes must keep the encoding it detected, including its boundary family, which later
    // drives align and find.
    const qirt::LineList list = qirt::LineList::fromBytes(convert("一行目\n二行目\n", "EUC-JP"));
    EXPECT_EQ(list.encoding().name, "EUC-JP");
    EXPECT_EQ(list.encoding().boundary.family(), CharBoundary::Family::EucJp);
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class Utf8Validity : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, Table) {
    EXPECT_EQ(qirt::isUtf8(GetParam().bytes), GetParam().valid);
}

// A sequence cut off at the end still counts as valid, because a bounded sample can end inside a
// character. The overlong form, the encoded surrogate, anything above U+10FFFF and Shift_JIS pairs
// are all rejected.
INSTANTIATE_TEST_SUITE_P(Table, Utf8Validity,
                         testing::Values(Utf8Case{"Ascii", "abc", true},
                                         Utf8Case{"ThreeBytes", "\xe3\x81\x82", true},
                                         Utf8Case{"CutAtTheEnd", "a\xe3\x81", true},
                                         Utf8Case{"LoneContinuation", "\x80", false},
                                         Utf8Case{"Overlong", "\xc0\xaf", false},
                                         Utf8Case{"Surrogate", "\xed\xa0\x80", false},
                                         Utf8Case{"AboveUnicode", "\xf4\x90\x80\x80", false},
                                         Utf8Case{"ShiftJis", "\x82\xa0\x82\xa2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
};

class DecodeCp932 : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCp932, WindowsMapping) {
    qirt::TextDecoder decoder(Encoding::cp932());
    EXPECT_EQ(decoder.toUtf8(GetParam().bytes), GetParam().text);
}

// These cases show the Windows mapping: 0x5C stays a backslash, 0x7E stays a tilde, and 0x81 0x60
// becomes U+FF5E, not a wave dash. A lead byte cut off at the end is dropped without a U+FFFD, and
// the control byte 0x1A is passed through.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeCp932,
    testing::Values(DecodeCase{"Backslash", "\x5c", "\\"}, DecodeCase{"Tilde", "\x7e", "~"},
                    DecodeCase{"WaveDash", "\x81\x60", "\uff5e"},
                    DecodeCase{"CircledOne", "\x87\x40", "\u2460"},
                    DecodeCase{"HalfWidthKana", "\xb1", "\uff71"},
                    // Never U+001A and never nothing: a byte that is no character shows as U+FFFD.
                    DecodeCase{"InvalidByte", "a\xa0z", "a\ufffdz"},
                    DecodeCase{"InvalidFF", "\xff", "\ufffd"},
                    // An unassigned pair is one character that cannot be shown, not two.
                    DecodeCase{"UnassignedPair", "\x85\x40!", "\ufffd!"},
                    DecodeCase{"CutAtTheStripsEnd", "\x82\xa0\x82", "\u3042"},
                    DecodeCase{"ControlByteStays", "\x1a", "\x1a"}),
    [](const auto& info) { return std::string(info.param.name); });

class DecodeUtf8 : public testing::TestWithParam<DecodeCase> {};

// What comes out is always valid UTF-8, whatever came in.
TEST_P(DecodeUtf8, OnlyValidUtf8ComesOut) {
    qirt::TextDecoder decoder(Encoding::utf8());
    EXPECT_EQ(decoder.toUtf8(GetParam().bytes), GetParam().text);
}

// An incomplete sequence at the very end is held back, not replaced. Bytes that can begin no
// sequence each become their own U+FFFD, so F4 90 80 80 gives four.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeUtf8,
    testing::Values(DecodeCase{"Plain", "a\xe3\x81\x82z", "a\u3042z"},
                    DecodeCase{"LastCodePoint", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
                    // As Unicode recommends: one U+FFFD for each byte that begins no valid
                    // sequence.
                    DecodeCase{"PastTheLastCodePoint", "a\xf4\x90\x80\x80z",
                               "a\ufffd\ufffd\ufffd\ufffdz"},
                    DecodeCase{"Surrogate", "\xed\xa0\x80!", "\ufffd\ufffd\ufffd!"},
                    DecodeCase{"Overlong", "\xc0\xaf!", "\ufffd\ufffd!"},
                    DecodeCase{"StrayContinuation", "\x80x", "\ufffdx"},
                    DecodeCase{"CutAtTheEnd", "ok\xf0\x9f\x98", "ok"}),
    [](const auto& info) { return std::string(info.param.name); });

// UTF-8: 0xFF becomes U+FFFD, and the cut E3 81 at the end is dropped. EUC-JP: A4 A2 is あ, 8E B1
// is the half-width kana U+FF71, FF is U+FFFD, and the lone trailing A4 is held back.
TEST(Decode, EachEncodingMarksBadBytesAndHoldsBackACutCharacter) {
    qirt::TextDecoder utf8(Encoding::utf8());
    EXPECT_EQ(utf8.toUtf8("a\xff"
                          "b\xe3\x81"),
              "a\ufffd"
              "b");
    qirt::TextDecoder euc(Encoding::fromDetectorName("EUC-JP"));
    EXPECT_EQ(euc.toUtf8("\xa4\xa2\x8e\xb1\xff\xa4"), "\u3042\uff71\ufffd");
}

// offset and aligned are 1-based byte positions in line. A result of the line's size plus one
// means past the last character.
struct AlignCase {
    const char* name;
    CharBoundary boundary;
    std::string line;
    std::int64_t offset;
    std::int64_t aligned;
};

class Align : public testing::TestWithParam<AlignCase> {};

// align returns offset when it already starts a character; otherwise it returns where the next
// character starts. In "a" E3 81 82 E3 81 84, offset 3 lands on 0x81 and moves to 5. Offset 6 has
// no later character and moves to 8, the line's 7 bytes plus one.
TEST_P(Align, MovesOnToTheNextCharacter) {
    const AlignCase& c = GetParam();
    EXPECT_EQ(c.boundary.align(c.line, c.offset), c.aligned);
}

// "あい" is e3 81 82 e3 81 84 in UTF-8 and a4 a2 a4 a4 in EUC-JP; "你好" is c4 e3 ba c3 in
// GB18030, and 81 30 87 30 is one of its four-byte characters.
INSTANTIATE_TEST_SUITE_P(
    Table, Align,
    testing::Values(
        AlignCase{"Utf8OnLead", CharBoundary::utf8(), "a\xe3\x81\x82\xe3\x81\x84", 2, 2},
        AlignCase{"Utf8SecondByte", CharBoundary::utf8(), "a\xe3\x81\x82\xe3\x81\x84", 3, 5},
        AlignCase{"Utf8ThirdByte", CharBoundary::utf8(), "a\xe3\x81\x82\xe3\x81\x84", 4, 5},
        AlignCase{"Utf8LastCharacterSecondByte", CharBoundary::utf8(), "a\xe3\x81\x82\xe3\x81\x84",
                  6, 8},
        AlignCase{"EucJpSecondByte", CharBoundary::eucJp(), "a\xa4\xa2\xa4\xa4", 3, 4},
        AlignCase{"EucJpLead", CharBoundary::eucJp(), "a\xa4\xa2\xa4\xa4", 4, 4},
        AlignCase{"EucJpKanaSecondByte", CharBoundary::eucJp(), "\x8e\xb1\xa4\xa2", 2, 3},
        AlignCase{"EucJpThreeByteSecond", CharBoundary::eucJp(), "\x8f\xb0\xa1z", 2, 4},
        AlignCase{"EucJpThreeByteThird", CharBoundary::eucJp(), "\x8f\xb0\xa1z", 3, 4},
        AlignCase{"EucJpAfterAscii", CharBoundary::eucJp(), "\xa4\xa2x\xa4\xa2", 5, 6},
        AlignCase{"Gb18030TwoByteSecond", CharBoundary::gb18030(), "\xc4\xe3\xba\xc3", 2, 3},
        AlignCase{"Gb18030FourByteSecond", CharBoundary::gb18030(), "a\x81\x30\x87\x30z", 3, 6},
        AlignCase{"Gb18030FourByteThird", CharBoundary::gb18030(), "a\x81\x30\x87\x30z", 4, 6},
        AlignCase{"Gb18030FourByteLast", CharBoundary::gb18030(), "a\x81\x30\x87\x30z", 5, 6},
        AlignCase{"ShiftJisSecondByte", CharBoundary::shiftJis(), "a\x82\xa0\x82\xa2", 3, 4},
        AlignCase{"SingleByteStays", CharBoundary::singleByte(), "\xe9\xe9", 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct JoinCase {
    const char* name;
    const char* encoding;
};

class ViewsJoined : public testing::TestWithParam<JoinCase> {};

// Views cut at every aligned step of 1 to 13 bytes decode, joined end to end, to the whole
// trimmed line: no piece begins or ends inside a character.
TEST_P(ViewsJoined, GiveBackTheLine) {
    // The paragraph runs from just after the first newline that is followed by an ideographic
    // space up to the last newline, so it is long and mixed. UTF-8 needs no conversion.
    const std::string utf8 = fixture("japanese.txt");
    const std::string paragraph =
        utf8.substr(utf8.find("\n　") + 1, utf8.rfind('\n') - utf8.find("\n　") - 1);
    const Encoding encoding = Encoding::fromDetectorName(GetParam().encoding);
    const std::string bytes = std::string(GetParam().encoding) == "UTF-8"
                                  ? paragraph
                                  : convert(paragraph, GetParam().encoding);
    const std::string_view line = qirt::trimmed(bytes);
    qirt::TextDecoder decoder(encoding);
    const std::string whole = decoder.toUtf8(line);
    // Each step cuts pieces [from, to) with to aligned and clamped to len+1. If a piece started or
    // ended inside a character, it would decode with U+FFFD or drop bytes. Because align never
    // returns an offset before the one given, each piece holds at least step bytes and the loop
    // ends.
    for (int step = 1; step <= 13; ++step) {
        std::string joined;
        std::int64_t from = 1;
        const auto len = static_cast<std::int64_t>(line.size());
        while (from <= len) {
            // With UTF-8 "あい…", from=1 and step=1, align(2) moves to 4, so the first piece is the
            // three bytes of あ.
            const std::int64_t to = std::min(encoding.boundary.align(line, from + step), len + 1);
            const std::string piece = decoder.toUtf8(qirt::slice(line, from, to - from));
            EXPECT_EQ(piece.find("\ufffd"), std::string::npos) << "step " << step << " at " << from;
            joined += piece;
            from = to;
        }
        EXPECT_EQ(joined, whole) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, ViewsJoined,
                         testing::Values(JoinCase{"Cp932", "CP932"}, JoinCase{"EucJp", "EUC-JP"},
                                         JoinCase{"Utf8", "UTF-8"}, JoinCase{"Gb18030", "GB18030"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DoubtfulCase {
    const char* name;
    std::string utf8;
    const char* encoding; // as iconv names it
};

class DoubtfulText : public testing::TestWithParam<DoubtfulCase> {};

// Short and mixed Chinese and Korean text, where the detector answers nothing, or something
// the bytes refute (UTF-8 for bytes that are not UTF-8, a single-byte code page for bytes that
// pair as double-byte characters), or the wrong one of two encodings that both read the
// bytes: the candidates are weighed, and the text reads right.
TEST_P(DoubtfulText, ReadsRight) {
    // Only the decoded text is compared, so any encoding that reads these bytes to the same text
    // passes. found.name is printed only to explain a failure.
    const DoubtfulCase& c = GetParam();
    const std::string bytes = convert(c.utf8, c.encoding);
    const Encoding found = qirt::detectEncoding(bytes);
    EXPECT_EQ(qirt::TextDecoder(found).toUtf8(bytes), c.utf8) << "read as " << found.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DoubtfulText,
    testing::Values(
        DoubtfulCase{"Gb18030ShortLineWithNoAnswer", "错误的文件描述符", "GB18030"},
        DoubtfulCase{"Gb18030ShortLineCalledUtf8", "匹配任何字符", "GB18030"},
        DoubtfulCase{"Gb18030FourCharacters", "匹配任何", "GB18030"},
        DoubtfulCase{"Gb18030MixedWithAscii",
                     "版权所有 (C) 2023 自由软件基金会。本程序是自由软件；请参见源代码中的 "
                     "COPYING 文件。",
                     "GB18030"},
        DoubtfulCase{"Big5FiveCharacters", "中文版維護", "BIG5"},
        DoubtfulCase{
            "Big5Paragraph",
            "每次引用這個變數時，都會重新計算它的值。所以如果變數的值很大，或是計算的過程很"
            "複雜，就會花很多時間。請小心使用這個功能，並參考說明文件中的範例。",
            "BIG5"},
        DoubtfulCase{"Big5MixedWithAscii",
                     "中文版維護者: Debian 中文小組 <debian-chinese-big5@lists.debian.org>",
                     "BIG5"},
        DoubtfulCase{"Cp949MixedWithAscii",
                     "이 패키지는 bookworm 및 bookworm-backports 에서 사용할 수 있습니다. 자세한 "
                     "내용은 README 를 참고하십시오.",
                     "CP949"},
        DoubtfulCase{"Cp932ShortLine", "吾輩は猫である", "CP932"},
        DoubtfulCase{"EucJpShortLine", "名前はまだ無い", "EUC-JP"}),
    [](const auto& info) { return std::string(info.param.name); });

// As with the doubtful cases, only the decoded text is checked, so any encoding that maps these
// bytes the way Latin-1 does passes.
TEST(Detect, ALatinTextStaysInItsCodePage) {
    // "café déjà vu" in Latin-1 pairs as nothing plausible in any double-byte encoding.
    const std::string latin = "caf\xe9 d\xe9j\xe0 vu, na\xefve r\xe9sum\xe9 \xe0 la carte";
    const Encoding found = qirt::detectEncoding(latin);
    EXPECT_EQ(qirt::TextDecoder(found).toUtf8(latin),
              "caf\u00e9 d\u00e9j\u00e0 vu, na\u00efve r\u00e9sum\u00e9 \u00e0 la carte")
        << "read as " << found.name;
}

// reads is true when readAs counts no bad characters in bytes as CP932.
struct RefuteCase {
    const char* name;
    std::string bytes;
    bool reads;
};

class Refute : public testing::TestWithParam<RefuteCase> {};

// Bytes refute an encoding when they do not decode in it, or decode to what plain text never
// holds.
TEST_P(Refute, Cp932) {
    // A sequence cut off at the end is not counted bad. CR, LF and tab pass, but ESC, NUL and the
    // user-defined lead 0xF0 each make the tally nonzero.
    EXPECT_EQ(qirt::readAs(Encoding::cp932(), GetParam().bytes).tally.bad == 0, GetParam().reads);
}

INSTANTIATE_TEST_SUITE_P(Table, Refute,
                         testing::Values(RefuteCase{"PlainText", "\x82\xa0\x82\xa2\r\n\tx", true},
                                         RefuteCase{"CutAtTheEnd", "\x82\xa0\x82", true},
                                         RefuteCase{"NoSuchSequence", "\x82\xa0\xff", false},
                                         RefuteCase{"PrivateUseArea", "\xf0\x40", false},
                                         RefuteCase{"Escape", "\x1b[31m\x82\xa0", false},
                                         RefuteCase{"Nul", std::string("a\0b", 3), false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
