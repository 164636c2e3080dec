// Real files are not always clean: a stray byte, a word pasted from text in another encoding, a
// last character cut short, damage in several places of a long text. Each damaged copy of the
// corpus must still be read in the encoding of its clean copy; single-byte text and binary
// data must never be taken for CJK or Unicode text.
#include "cjkcorpus.h"
#include "detection.h"
#include "encoding.h"
#include "engineutil.h"
#include "linelist.h"
#include "textdecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using qirt::CharBoundary;

// Where the line at about the middle of bytes starts.
std::size_t middleLineStart(const std::string& bytes) {
    const std::size_t lf = bytes.find('\n', bytes.size() / 2);
    return lf == std::string::npos ? bytes.size() : lf + 1;
}

std::string lineEnd(const CorpusFile& file) {
    return file.crlf ? "\r\n" : "\n";
}

// A damaged copy of a corpus file, or nothing where the damage does not apply to it.
using Damage = std::optional<std::string> (*)(const CorpusFile& file);

std::optional<std::string> strayByte(const CorpusFile& file) {
    std::string bytes = corpusBytes(file);
    bytes.insert(middleLineStart(bytes), "\xFF" + lineEnd(file));
    return bytes;
}

std::optional<std::string> foreignWord(const CorpusFile& file) {
    std::string bytes = corpusBytes(file);
    bytes.insert(middleLineStart(bytes), "caf\xE9" + lineEnd(file)); // "café" in Latin-1
    return bytes;
}

std::optional<std::string> cutLastCharacter(const CorpusFile& file) {
    std::string text = file.utf8;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.empty() || static_cast<unsigned char>(text.back()) < 0x80) {
        return std::nullopt; // its last character is ASCII: nothing to cut in half
    }
    CorpusFile cut = file;
    cut.utf8 = text;
    std::string bytes = corpusBytes(cut);
    bytes.pop_back();
    return bytes;
}

std::optional<std::string> damagedInPlaces(const CorpusFile& file) {
    CorpusFile longer = file;
    while (longer.utf8.size() < (std::size_t{20} << 10)) {
        longer.utf8 += file.utf8;
    }
    std::string bytes = corpusBytes(longer);
    for (int place = 1; place <= 5; ++place) {
        const std::size_t lf = bytes.find('\n', bytes.size() * static_cast<std::size_t>(place) / 6);
        if (lf != std::string::npos) {
            bytes.insert(lf + 1, "\xFF\x80");
        }
    }
    return bytes;
}

struct DamageCase {
    const char* name;
    Damage damage;
    const char* encoding; // of the corpus files damaged, as iconv names it
};

class DamagedCorpus : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedCorpus, ReadInTheEncodingOfTheCleanCopy) {
    int tried = 0;
    std::vector<std::string> wrong;
    for (const CorpusFile& file : cjkCorpus()) {
        if (file.encoding != GetParam().encoding) {
            continue;
        }
        const std::optional<std::string> bytes = GetParam().damage(file);
        if (!bytes) {
            continue;
        }
        ++tried;
        const std::string found = qirt::detectEncoding(*bytes).name;
        if (found != corpusEncoding(file)) {
            wrong.push_back(file.name + " as " + found);
        }
    }
    EXPECT_GT(tried, 20);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << tried << " read wrong, first "
                               << wrong.front();
}

std::vector<DamageCase> damageCases() {
    const std::pair<const char*, Damage> damages[] = {{"StrayByte", strayByte},
                                                      {"ForeignWord", foreignWord},
                                                      {"CutLastCharacter", cutLastCharacter},
                                                      {"DamagedInPlaces", damagedInPlaces}};
    std::vector<DamageCase> cases;
    for (const auto& [name, damage] : damages) {
        for (const char* encoding :
             {"UTF-8", "UTF-8-BOM", "CP932", "EUC-JP", "GB18030", "BIG5", "CP949"}) {
            cases.push_back({name, damage, encoding});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedCorpus, testing::ValuesIn(damageCases()),
                         [](const auto& info) {
                             std::string encoding = info.param.encoding;
                             std::erase(encoding, '-');
                             return std::string(info.param.name) + "_" + encoding;
                         });

// The bytes that are not text in the encoding show as U+FFFD, and no more is lost around them.
TEST(Damage, ShowsAsReplacementCharacters) {
    const std::string text = "吾輩は猫である。\n名前はまだ無い。\n";
    const std::string damaged = "吾輩は猫である。\n\xFF\n名前はまだ無い。\n";
    const qirt::Encoding found = qirt::detectEncoding(damaged);
    ASSERT_EQ(found.name, "UTF-8");
    EXPECT_EQ(qirt::TextDecoder(found).toUtf8(damaged),
              "吾輩は猫である。\n\uFFFD\n名前はまだ無い。\n");
    const std::string sjis = convert(text, "CP932");
    const std::string sjisDamaged =
        sjis.substr(0, sjis.find('\n') + 1) + "\xFF" + sjis.substr(sjis.find('\n') + 1);
    ASSERT_EQ(qirt::detectEncoding(sjisDamaged).name, "CP932");
    EXPECT_EQ(qirt::TextDecoder(qirt::Encoding::cp932()).toUtf8(sjisDamaged),
              "吾輩は猫である。\n\uFFFD名前はまだ無い。\n");
}

struct ForeignCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const ForeignCase& c, std::ostream* os) {
    *os << c.name;
}

class NotCjkNorUnicode : public testing::TestWithParam<ForeignCase> {};

// Text in a single-byte code page, and binary data, stay what they are: never "UTF-8 with
// errors", never a double-byte reading.
TEST_P(NotCjkNorUnicode, ReadByteByByte) {
    const qirt::Encoding found = qirt::detectEncoding(GetParam().bytes);
    EXPECT_EQ(found.boundary.family(), CharBoundary::Family::SingleByte)
        << "read as " << found.name;
}

std::string repeatedText(const std::string& utf8, const char* encoding) {
    std::string out;
    while (out.size() < 8000) {
        out += convert(utf8, encoding);
    }
    return out;
}

std::string randomBytes() {
    std::mt19937 random(7);
    std::string out(8000, '\0');
    for (char& c : out) {
        c = static_cast<char>(random() & 0xFF);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotCjkNorUnicode,
    testing::Values(
        ForeignCase{"Latin1", repeatedText("Où est la café ? Déjà vu, naïve façade, garçon.\n",
                                           "ISO-8859-1")},
        ForeignCase{"Windows1252",
                    repeatedText("“Smart quotes” – and a euro sign: 5 € – çà et là.\n", "CP1252")},
        ForeignCase{"Koi8r",
                    repeatedText("Съешь же ещё этих мягких французских булок.\n", "KOI8-R")},
        ForeignCase{"Binary", randomBytes()}),
    [](const auto& info) { return std::string(info.param.name); });

// An English preamble longer than the weighing window says nothing of the text after it, and
// short texts give the detector too little to go on without the weighing.
TEST(Evidence, IsTakenWhereTheTextIsNotAscii) {
    const std::string preamble =
        repeatedText("This document is distributed under the GPL.\n", "ASCII");
    std::vector<std::string> wrong;
    for (const CorpusFile& file : cjkCorpus()) {
        if (file.encoding == "UTF-8" || file.encoding == "UTF-8-BOM") {
            continue;
        }
        const std::string found = qirt::detectEncoding(preamble + corpusBytes(file)).name;
        if (found != corpusEncoding(file)) {
            wrong.push_back(file.name + " as " + found);
        }
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " read wrong, first " << wrong.front();
}

// Text in UTF-16 or UTF-32 with its byte-order mark, and text in ISO-2022-JP, is read as the
// UTF-8 text that it makes: its lines, lengths and steps count the bytes of that text.
struct ConvertedCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class Converted : public testing::TestWithParam<ConvertedCase> {};

TEST_P(Converted, ReadAsUtf8) {
    const qirt::LineList list = qirt::LineList::fromBytes(GetParam().bytes);
    EXPECT_EQ(allLines(list), GetParam().lines);
    EXPECT_EQ(list.encoding().name, "UTF-8");
}

std::string in(const char* encoding, const std::string& utf8) {
    return convert(utf8, encoding);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, Converted,
    testing::Values(
        ConvertedCase{"LittleEndianWithCrLf",
                      "\xFF\xFE"s + in("UTF-16LE", "一行目\r\n二行目\r\n"),
                      {"一行目", "二行目"}},
        ConvertedCase{"BigEndian", "\xFE\xFF"s + in("UTF-16BE", "猫\nneko\n"), {"猫", "neko"}},
        ConvertedCase{"OutsideTheBasicPlane", "\xFF\xFE"s + in("UTF-16LE", "𠮷野家\n"), {"𠮷野家"}},
        ConvertedCase{"HalfASurrogatePair",
                      "\xFF\xFE\x3D\xD8"
                      "a\0"s,
                      {"\uFFFDa"}},
        ConvertedCase{"AnOddByteAtTheEnd",
                      "\xFF\xFE"
                      "a\0b"s,
                      {"a"}},
        ConvertedCase{"ANulCharacterEndsTheText",
                      "\xFF\xFE"
                      "a\0\0\0b\0"s,
                      {"a"}},
        // Without its mark, nothing says that it is UTF-16: its first NUL ends the text.
        ConvertedCase{"WithoutTheMark", in("UTF-16LE", "ab\n"), {"a"}},
        // UTF-32 likewise; its little-endian mark begins as UTF-16's does.
        ConvertedCase{"Utf32LittleEndian",
                      "\xFF\xFE\0\0"s + in("UTF-32LE", "一行目\r\n𠮷\n"),
                      {"一行目", "𠮷"}},
        ConvertedCase{
            "Utf32BigEndian", "\0\0\xFE\xFF"s + in("UTF-32BE", "猫\nneko"), {"猫", "neko"}},
        ConvertedCase{"Utf32PastTheLastCharacter",
                      "\xFF\xFE\0\0"s + "\0\0\x11\0"s + in("UTF-32LE", "a"),
                      {"\uFFFDa"}},
        ConvertedCase{
            "Utf32ASurrogate", "\xFF\xFE\0\0"s + "\0\xD8\0\0"s + in("UTF-32LE", "a"), {"\uFFFDa"}},
        ConvertedCase{
            "Utf32BytesLeftOverAtTheEnd", "\xFF\xFE\0\0"s + in("UTF-32LE", "a") + "b\0\0"s, {"a"}},
        ConvertedCase{"Utf32MarkAlone", "\xFF\xFE\0\0"s, {}},
        // Cut after UTF-16's mark and half a character: UTF-16 it is.
        ConvertedCase{"Utf16MarkAndAByte", "\xFF\xFE\0"s, {}},
        // Japanese mail: 7-bit, the kanji set switched in and out by escape sequences, which
        // no line and no view may cut.
        ConvertedCase{"Iso2022Jp",
                      in("ISO-2022-JP", "件名: 日本語\r\nかな and ASCII\r\n"),
                      {"件名: 日本語", "かな and ASCII"}},
        ConvertedCase{"Iso2022JpWithJisX0212", in("ISO-2022-JP-2", "丂 and 日\n"), {"丂 and 日"}},
        ConvertedCase{"Iso2022Jp3", in("ISO-2022-JP-3", "𠀋 吉\n"), {"𠀋 吉"}},
        // Two unassigned places, then 亜: still kanji after what cannot be read.
        ConvertedCase{
            "Iso2022JpOutsideTheKanjiSet", "\x1B$B\x22\x2F\x30\x21\x1B(Bx\n", {"\uFFFD\uFFFD亜x"}},
        // Escapes that switch to no kanji set, or 8-bit bytes, are not ISO-2022-JP: bytes as
        // they are, in whatever encoding they read as.
        ConvertedCase{"AnEscapeAloneStays", "a\x1B[0mb\n", {"a\x1B[0mb"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
