#include "cjkcorpus.h"
#include "engineutil.h"
#include "finder.h"
#include "linelist.h"
#include "text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using qirt::Direction;
using qirt::FindFrom;
using qirt::LineList;
using qirt::Match;
using qirt::Query;

// An encoding that a file is written in, and a text in its language long enough for the
// encoding to be told from the others.
struct Written {
    const char* name;     // for the test's name
    const char* iconv;    // as the file is written; "UTF-16LE" gets its byte-order mark
    const char* engine;   // as the lines are read
    const char* language; // the corpus document that fills the file
};

const Written kEncodings[] = {
    {"UTF8", "UTF-8", "UTF-8", "ja-document-00"},
    {"CP932", "CP932", "CP932", "ja-document-00"},
    {"EUCJP", "EUC-JP", "EUC-JP", "ja-document-00"},
    {"GB18030", "GB18030", "GB18030", "zh-cn-document-00"},
    {"Big5", "BIG5", "CP950", "zh-tw-document-00"},
    {"CP949", "CP949", "CP949", "ko-document-00"},
    {"UTF16", "UTF-16LE", "UTF-8", "ja-document-00"},
};

std::string document(const Written& w) {
    return slurp(std::string(QIRT_TEST_DATA "/cjk/") + w.language + ".txt");
}

std::string encoded(const std::string& utf8, const Written& w) {
    if (std::string(w.iconv) == "UTF-16LE") {
        return "\xFF\xFE" + convert(utf8, "UTF-16LE");
    }
    return convert(utf8, w.iconv);
}

class FinderFile : public TempDir {
protected:
    // The lines as the encoding writes them, then a document in its language.
    LineList load(const std::vector<std::string>& utf8Lines, const Written& w) {
        std::string text;
        for (const std::string& line : utf8Lines) {
            text += line + "\n";
        }
        text += document(w);
        LineList lines = LineList::read(write("find.txt", encoded(text, w)));
        EXPECT_EQ(lines.encoding().name, w.engine);
        return lines;
    }
};

// The long line's place lies past its first view: 300 bytes in, whatever the encoding.
const std::string kLong = std::string(300, 'x') + "QZ中" + std::string(20, 'y');
const std::vector<std::string> kPlaces = {
    "at the start QZ中", // 0
    kLong,               // 1
    "line end QZ中",     // 2
    "nothing here",      // 3
};

struct PlaceCase {
    const char* name;
    const char* query;
    FindFrom from; // a line of -1: the last

    Direction direction;
    Match expected;
    // The place expected is at the very end of the last line, the document's.
    bool atTheEnd;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

const PlaceCase kPlaceCases[] = {
    {"NextLineWhenTheLineFits", "QZ中", {0, -1}, Direction::forward, {1, 300, 0}, false},
    {"LaterInTheSameLine", "QZ中", {0, 4}, Direction::forward, {0, 13, 0}, false},
    {"PastTheViewInALongLine", "QZ中", {1, 0}, Direction::forward, {1, 300, 0}, false},
    {"OnFromThePlaceFound", "QZ中", {1, 300}, Direction::forward, {2, 9, 0}, false},
    {"AtALinesEndInEitherCase", "qz中", {1, 310}, Direction::forward, {2, 9, 0}, false},
    {"WrapsForwardToLineZero", "QZ中", {2, -1}, Direction::forward, {0, 13, 0}, false},
    {"BackToTheLongLine", "QZ中", {2, -1}, Direction::backward, {1, 300, 0}, false},
    {"BackBeforeTheView", "QZ中", {1, 300}, Direction::backward, {0, 13, 0}, false},
    {"WrapsBackToTheLastLine", "QZ中", {0, -1}, Direction::backward, {2, 9, 0}, false},
    {"InTheLastLine", "the end QZ", {2, -1}, Direction::forward, {}, true},
    {"WrapsBackIntoTheLastLine", "the end QZ", {0, -1}, Direction::backward, {}, true},
    {"ItsOwnPlaceWhenAlone", "at the start", {0, 0}, Direction::forward, {0, 0, 0}, false},
    // A view scrolled past a line's end starts there.
    {"OnFromPastALinesEnd", "QZ中", {1, 100000}, Direction::forward, {2, 9, 0}, false},
    {"BackFromPastALinesEnd", "QZ中", {1, 100000}, Direction::backward, {1, 300, 0}, false},
    {"BackFromPastTheLastLinesEnd", "the end QZ", {-1, 100000}, Direction::backward, {}, true},
};

class FindPlaces : public FinderFile,
                   public testing::WithParamInterface<std::tuple<Written, PlaceCase>> {};

TEST_P(FindPlaces, FindsTheNextPlaceInTheFilesEncoding) {
    const auto& [w, c] = GetParam();
    // The last line is the document's, with one more place at its end.
    std::string text;
    for (const std::string& line : kPlaces) {
        text += line + "\n";
    }
    text += document(w) + "the end QZ\n";
    const LineList lines = LineList::read(write("find.txt", encoded(text, w)));
    ASSERT_EQ(lines.encoding().name, w.engine);
    const std::optional<Query> query = Query::inEncoding(c.query, lines.encoding());
    ASSERT_TRUE(query);
    FindFrom from = c.from;
    if (from.line < 0) {
        from.line = lines.count() - 1;
    }
    Match expected = c.expected;
    expected.length = static_cast<std::int64_t>(query->size());
    if (c.atTheEnd) {
        expected.line = lines.count() - 1;
        expected.start =
            static_cast<std::int64_t>(qirt::trimmed(lines.lineAt(expected.line)).size()) -
            expected.length;
    }
    EXPECT_EQ(qirt::find(lines, *query, from, c.direction), std::optional<Match>(expected));
}

std::string placeName(const testing::TestParamInfo<FindPlaces::ParamType>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EncodingsAndPlaces, FindPlaces,
                         testing::Combine(testing::ValuesIn(kEncodings),
                                          testing::ValuesIn(kPlaceCases)),
                         placeName);

// A letter that is the second byte of a double-byte character is no letter: only the one
// written on its own is found, either case.
struct FalseMatch {
    const char* name;
    Written encoding;
    const char* character; // its second byte is 0x41, "A"
};

void PrintTo(const FalseMatch& c, std::ostream* os) {
    *os << c.name;
}

const FalseMatch kFalseMatches[] = {
    {"CP932", kEncodings[1], "ア"},
    {"GB18030", kEncodings[3], "丄"},
    {"Big5", kEncodings[4], "乙"},
    {"CP949", kEncodings[5], "갂"},
};

class FindInsideCharacter : public FinderFile, public testing::WithParamInterface<FalseMatch> {};

TEST_P(FindInsideCharacter, NeverStartsOnASecondByte) {
    const FalseMatch& c = GetParam();
    const std::string ch = c.character;
    LineList lines = load({ch + ch + ch, "a" + ch + "A" + ch}, c.encoding);
    const std::string line0 = std::string(lines.lineAt(0));
    ASSERT_EQ(static_cast<unsigned char>(line0[1]), 0x41) << "the fixture's character";
    for (const char* typed : {"A", "a"}) {
        const std::optional<Query> query = Query::inEncoding(typed, lines.encoding());
        ASSERT_TRUE(query);
        EXPECT_EQ(qirt::find(lines, *query, {0, -1}, Direction::forward),
                  std::optional<Match>(Match{1, 0, 1}))
            << typed;
        EXPECT_EQ(qirt::find(lines, *query, {1, 0}, Direction::forward),
                  std::optional<Match>(Match{1, 3, 1}))
            << typed;
        EXPECT_EQ(qirt::find(lines, *query, {1, 3}, Direction::backward),
                  std::optional<Match>(Match{1, 0, 1}))
            << typed;
    }
}

INSTANTIATE_TEST_SUITE_P(DoubleByte, FindInsideCharacter, testing::ValuesIn(kFalseMatches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FinderFile, ATrailByteOfTheQueryIsNotFolded) {
    // "ア" is 0x83 0x41 and "ヂ" 0x83 0x61: the query's 0x41 is no letter.
    LineList lines = load({"xヂア"}, kEncodings[1]);
    const std::optional<Query> query = Query::inEncoding("ア", lines.encoding());
    ASSERT_TRUE(query);
    EXPECT_EQ(qirt::find(lines, *query, {0, 0}, Direction::forward),
              std::optional<Match>(Match{0, 3, 2}));
}

TEST_F(FinderFile, OnlyAsciiLettersFoldCase) {
    LineList lines = load({"ＡＢＣ abc", "ÀB", "àb"}, kEncodings[0]);
    const auto at = [&](const char* typed, FindFrom from) {
        return qirt::find(lines, *Query::inEncoding(typed, lines.encoding()), from,
                          Direction::forward);
    };
    EXPECT_EQ(at("ABC", {2, -1}), std::optional<Match>(Match{0, 10, 3})) << "not the full-width";
    EXPECT_EQ(at("àB", {0, -1}), std::optional<Match>(Match{2, 0, 3})) << "not À";
}

TEST_F(FinderFile, NothingWhereNothingMatches) {
    LineList lines = load({"QZ中"}, kEncodings[1]);
    const std::optional<Query> absent = Query::inEncoding("無い言葉", lines.encoding());
    ASSERT_TRUE(absent);
    EXPECT_EQ(qirt::find(lines, *absent, {0, -1}, Direction::forward), std::nullopt);
    EXPECT_EQ(qirt::find(lines, *absent, {0, -1}, Direction::backward), std::nullopt);
}

TEST(Query, TheReplacementCharacterMatchesNothing) {
    // Bytes that read as nothing show as U+FFFD, and so does a U+FFFD written in the file:
    // a query with one would find either, or both, and is refused.
    for (const qirt::Encoding& encoding : {qirt::Encoding::utf8(), qirt::Encoding::cp932()}) {
        EXPECT_FALSE(Query::inEncoding("\xEF\xBF\xBD", encoding)) << encoding.name;
        EXPECT_FALSE(Query::inEncoding("ok \xEF\xBF\xBD", encoding)) << encoding.name;
    }
}

struct Unwritable {
    const char* name;
    const char* encoding;
    const char* typed;
};

class QueryEncodings : public testing::TestWithParam<Unwritable> {};

TEST_P(QueryEncodings, AQueryTheEncodingCannotWriteIsRefused) {
    const Unwritable& c = GetParam();
    qirt::Encoding encoding = qirt::Encoding::fromDetectorName(c.encoding);
    EXPECT_FALSE(Query::inEncoding(c.typed, encoding)) << encoding.name;
}

INSTANTIATE_TEST_SUITE_P(Refused, QueryEncodings,
                         testing::Values(Unwritable{"HangulInCP932", "SHIFT_JIS", "한국어"},
                                         Unwritable{"HangulInBig5", "BIG5", "한국어"},
                                         Unwritable{"EmojiInEucJp", "EUC-JP", "😀"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FinderFile, AStopSetBeforehandFindsNothing) {
    LineList lines = load({"QZ中"}, kEncodings[0]);
    const std::atomic<bool> stop{true};
    EXPECT_EQ(qirt::find(lines, *Query::inEncoding("QZ", lines.encoding()), {0, -1},
                         Direction::backward, &stop),
              std::nullopt);
}

// Places across the blocks that the search reads between looks at the stop flag, and at the
// SIMD stride's edges: a match that straddles a block's end, and the last bytes of the text.
class FindAcrossBlocks : public TempDir, public testing::WithParamInterface<std::int64_t> {};

TEST_P(FindAcrossBlocks, FindsAPlaceStraddlingABlocksEnd) {
    const std::int64_t at = GetParam();
    std::string text(static_cast<std::size_t>(at), 'x');
    text += "needle";
    text += std::string(40, 'y');
    LineList lines = LineList::read(write("long.txt", text));
    const std::optional<Query> query = Query::inEncoding("NEEDLE", lines.encoding());
    const Match expected{0, at, 6};
    EXPECT_EQ(qirt::find(lines, *query, {0, 0}, Direction::forward), expected);
    EXPECT_EQ(qirt::find(lines, *query, {0, at + 1}, Direction::backward), expected);
    EXPECT_EQ(qirt::find(lines, *query, {0, at}, Direction::forward), expected) << "round";
}

INSTANTIATE_TEST_SUITE_P(Offsets, FindAcrossBlocks,
                         testing::Values(1, 15, 16, 17, (1 << 20) - 3, (1 << 20) + 5,
                                         (2 << 20) - 6));

struct GoTo {
    const char* name;
    const char* typed;
    std::int64_t lines;
    std::optional<std::int64_t> expected;
};

class GoToLine : public testing::TestWithParam<GoTo> {};

TEST_P(GoToLine, ReadsTheLineAsked) {
    const GoTo& c = GetParam();
    EXPECT_EQ(qirt::goToLine(c.typed, c.lines), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, GoToLine,
    testing::Values(
        GoTo{"FirstLine", "1", 100, 0}, GoTo{"LineCountedFromOne", "42", 100, 41},
        GoTo{"ZeroClampsToTheFirst", "0", 100, 0},
        GoTo{"PastTheEndClampsToTheLast", "1000", 100, 99},
        GoTo{"HugeNumberClamps", "99999999999999999999999", 100, 99},
        GoTo{"ZeroPercentIsTheFirst", "0%", 101, 0},
        GoTo{"HundredPercentIsTheLast", "100%", 101, 100}, GoTo{"HalfWay", "50%", 101, 50},
        GoTo{"PastAHundredPercent", "250%", 101, 100}, GoTo{"FullWidthDigits", "４２", 100, 41},
        GoTo{"FullWidthPercent", "５０％", 101, 50}, GoTo{"SpacesAround", " 7 ", 100, 6},
        GoTo{"Empty", "", 100, std::nullopt}, GoTo{"Letters", "abc", 100, std::nullopt},
        GoTo{"Negative", "-5", 100, std::nullopt}, GoTo{"PercentAlone", "%", 100, std::nullopt},
        GoTo{"NoLines", "1", 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
