/*
 * Tests for LineList, which turns raw bytes or a file's contents into a list of lines. The Split
 * table runs LineList::fromBytes directly. The LoadFile tests go through LineList::read on files
 * made under a TempDir, and check the failure message and reason of each case: missing, not a
 * regular file, too large, too many lines. The ReadIn table covers LineList::readIn, where a
 * hand-chosen encoding decides whether the bytes are converted to UTF-8 or kept as they are.
 * allLines, messageOf, reasonOf, write and convert come from engineutil.h.
 */
#include "engineutil.h"
#include "failure.h"
#include "linelist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

using qirt::Failure;
using qirt::LineList;
using Lines = std::vector<std::string>;

// One table row: name becomes the test's name through the lambda at instantiation, bytes is the
// input, and lines is the list fromBytes must give.
struct SplitCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

class Split : public testing::TestWithParam<SplitCase> {};

// Each row passes only if every line, in order, equals the expected list.
TEST_P(Split, BytesToLines) {
    EXPECT_EQ(allLines(LineList::fromBytes(GetParam().bytes)), GetParam().lines);
}

using namespace std::string_literals;

// Traced rows: "a\n\rb" gives "a", "", "b", because the LF ends "a" and the lone CR then ends an
// empty line. "a\r\r\nb" also gives three lines, since the first CR ends "a" and the CR LF pair
// ends one empty line. A last line without an end still counts ("a" gives {"a"}), while a final
// end adds no empty line ("a\nb\n" gives two). The s suffix keeps an embedded NUL inside the
// std::string. Everything from the first NUL on is dropped, so "\0abc" gives no lines.
INSTANTIATE_TEST_SUITE_P(
    Table, Split,
    testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"OneLineNoEnd", "a", {"a"}},
                    SplitCase{"CrLf", "a\r\n", {"a"}},
                    SplitCase{"CrLfTwice", "a\r\n\r\n", {"a", ""}},
                    SplitCase{"OnlyCrLf", "\r\n", {""}}, SplitCase{"Lf", "a\nb\n", {"a", "b"}},
                    SplitCase{"LoneCr", "a\rb", {"a", "b"}},
                    SplitCase{"LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
                    SplitCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
                    SplitCase{"NulEndsText", "a\0b\r\nc"s, {"a"}},
                    SplitCase{"NulAfterLineEnd", "a\r\n\0b"s, {"a"}},
                    SplitCase{"NulFirst", "\0abc"s, {}},
                    SplitCase{"BomKept",
                              "\xef\xbb\xbf"
                              "a\r\n",
                              {"\xef\xbb\xbf"
                               "a"}},
                    // Read as the UTF-8 text that it makes.
                    SplitCase{"Utf16WithItsMark",
                              "\xff\xfe"
                              "a\0\n\0b\0"s,
                              {"a", "b"}},
                    SplitCase{"Utf16WithoutAMarkStopsAtNul", "a\0b\0"s, {"a"}},
                    SplitCase{"ControlsStay",
                              "\t\f\x1a"
                              "x \r\n",
                              {"\t\f\x1a"
                               "x "}},
                    SplitCase{"EmptyLinesKept", "\n\n\n", {"", "", ""}},
                    // Longer than one vector block, with ends in every lane.
                    SplitCase{"AcrossBlocks",
                              std::string(40, 'x') + "\r\n" + std::string(33, 'y') + "\n\r" + "z",
                              {std::string(40, 'x'), std::string(33, 'y'), "", "z"}}),
    [](const auto& info) { return std::string(info.param.name); });

using LoadFile = TempDir;

// Assigning into a list that already exists checks that a loaded result replaces it; the CR LF
// ends are not part of the lines.
TEST_F(LoadFile, ReadsTheFileWhole) {
    LineList list;
    list = LineList::read(write("a.txt", "one\r\ntwo\r\n"));
    EXPECT_EQ(allLines(list), (Lines{"one", "two"}));
}

// If read fails, the assignment never runs, so the list keeps "kept". The message names the path,
// and the reason carries the text of the failed open.
TEST_F(LoadFile, MissingFileFailsAndKeepsTheFormerLines) {
    LineList list;
    list = LineList::read(write("a.txt", "kept\n"));
    const std::string missing = (dir_ / "gone.txt").string();
    EXPECT_EQ(messageOf([&] { list = LineList::read(missing); }),
              "ファイル " + missing + " は開けません");
    EXPECT_EQ(reasonOf([&] { list = LineList::read(missing); }), "open: No such file or directory");
    EXPECT_EQ(allLines(list), Lines{"kept"});
}

// The path's printf-style specifiers must come back literally in the message, not be expanded.
TEST_F(LoadFile, PathIsDataNotAFormat) {
    const std::string path = (dir_ / "%s %d %n").string();
    EXPECT_EQ(messageOf([&] { LineList::read(path); }), "ファイル " + path + " は開けません");
}

// Name bytes that are not valid UTF-8 (0xff) must reach the open unchanged, and appear unchanged
// in the message.
TEST_F(LoadFile, NonUtf8PathBytesAreKept) {
    const std::string path = write("\x82\xa0\xff.txt", "x\n");
    EXPECT_EQ(allLines(LineList::read(path)), Lines{"x"});
    const std::string missing = (dir_ / "\xff\xfe").string();
    EXPECT_EQ(messageOf([&] { LineList::read(missing); }), "ファイル " + missing + " は開けません");
}

// make builds one kind of object under the temp directory and returns the path that read is given.
struct NotRegularCase {
    const char* name;
    std::function<std::string(const std::filesystem::path&)> make;
};

class NotARegularFile : public TempDir, public testing::WithParamInterface<NotRegularCase> {};

// None of these may block or read forever; each fails as a file that cannot be opened.
TEST_P(NotARegularFile, FailsAtOnce) {
    // Each kind must fail with the reason "not a regular file" instead of blocking or reading
    // forever. An open for reading of a FIFO with no writer would block, and /dev/zero never ends.
    const std::string path = GetParam().make(dir_);
    EXPECT_EQ(messageOf([&] { LineList::read(path); }), "ファイル " + path + " は開けません");
    EXPECT_EQ(reasonOf([&] { LineList::read(path); }), "not a regular file");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotARegularFile,
    testing::Values(
        NotRegularCase{"FifoWithoutWriter",
                       [](const std::filesystem::path& d) {
                           const std::string p = (d / "fifo").string();
                           // The FIFO is created readable and writable by its owner only; nothing
                           // ever opens it for writing.
                           mkfifo(p.c_str(), 0600);
                           return p;
                       }},
        NotRegularCase{"EndlessDevice",
                       [](const std::filesystem::path&) { return std::string("/dev/zero"); }},
        NotRegularCase{"Directory", [](const std::filesystem::path& d) { return d.string(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// read resolves the link and returns the target's lines; ASSERT stops the test if the link cannot
// be made.
TEST_F(LoadFile, FollowsSymbolicLinks) {
    const std::string target = write("target.txt", "linked\n");
    const std::string link = (dir_ / "link.txt").string();
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(allLines(LineList::read(link)), Lines{"linked"});
}

// The chunk is 8 << 20 = 8388608 bytes. The first chunk-1 bytes are 'a', so the CR is the chunk's
// last byte and its LF is the next chunk's first, yet they still make one line end.
TEST_F(LoadFile, LineEndsAndNulAcrossReadChunks) {
    // The file is read 8 MiB at a time: a CR LF pair is split by a chunk edge, and the NUL
    // that ends the text lies in a later chunk.
    const std::size_t chunk = std::size_t{8} << 20;
    std::string bytes(chunk - 1, 'a');
    bytes += "\r\nb\n";
    bytes += std::string(chunk, 'c');
    // The explicit length 6 keeps the NUL, so "tail" lies after the end of the text and gives no
    // fourth line.
    bytes += std::string("\0tail\n", 6);
    const LineList list = LineList::read(write("big.txt", bytes));
    // Expected lines: 8388607 'a's, "b", and 8388608 'c's ended by the NUL.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.lineAt(0).size(), chunk - 1);
    EXPECT_EQ(list.lineAt(1), "b");
    EXPECT_EQ(list.lineAt(2).size(), chunk);
}

// A file larger than the memory the program may have fails as a file that cannot be opened,
// and the lines loaded before stay: the allocation fails, and nothing is killed for it. The
// limit is set in a child process, as prlimit --as would.
TEST_F(LoadFile, LargerThanTheMemoryAllowedFailsAndKeepsTheFormerLines) {
#if defined(__SANITIZE_ADDRESS__) || defined(QIRT_TSAN)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
    // The threadsafe style runs the child as a fresh copy of the test program, so the limit set
    // there never reaches this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string small = write("small.txt", "kept\n");
    // 3 GiB that take no disk: the allocation comes before the first byte is read.
    const std::string huge = (dir_ / "huge.txt").string();
    // truncate extends the one-byte file to 3 << 30 bytes (3 GiB) without writing data.
    ASSERT_EQ(truncate(write("huge.txt", "x").c_str(), off_t{3} << 30), 0);
    const auto underALimit = [&] {
        LineList list = LineList::read(small);
        // Soft and hard address-space limits of 1 GiB: a 3 GiB buffer cannot fit.
        const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
        setrlimit(RLIMIT_AS, &limit);
        const bool failedRight =
            messageOf([&] { list = LineList::read(huge); }) == "ファイル " + huge + " は開けません";
        // The child exits 0 only if the message is right and the lines from small.txt survived the
        // failed assignment.
        std::exit(failedRight && allLines(list) == Lines{"kept"} ? 0 : 1);
    };
    EXPECT_EXIT(underALimit(), testing::ExitedWithCode(0), "");
}

// read's second argument is the largest line count allowed. "a\nb\nc\n" has exactly 3 lines and
// loads; "a\nb\nc\nd" has 4, counting the unended "d", and fails.
TEST_F(LoadFile, MoreLinesThanThePositionCanIndexFail) {
    // The limit is a parameter so that it can be reached without gigabytes of file.
    const std::string fits = write("fits.txt", "a\nb\nc\n");
    EXPECT_EQ(LineList::read(fits, 3).count(), 3);
    const std::string over = write("over.txt", "a\nb\nc\nd");
    EXPECT_EQ(messageOf([&] { LineList::read(over, 3); }), "ファイル " + over + " は開けません");
    EXPECT_EQ(reasonOf([&] { LineList::read(over, 3); }),
              "more lines than the position slider counts");
}

TEST_F(LoadFile, FilesThatReportNoSizeAreReadToTheirEnd) {
    // /proc reports a size of 0 for its files; the text is there all the same.
    const LineList list = LineList::read("/proc/version");
    ASSERT_GE(list.count(), 1);
    // 14 is the length of "Linux version ".
    EXPECT_EQ(list.lineAt(0).substr(0, 14), "Linux version ");
    // Longer than one read, and still whole.
    const LineList maps = LineList::read("/proc/self/smaps");
    // smaps has far more than 200 lines, so getting them all shows that reading went on past a
    // reported size of 0.
    EXPECT_GT(maps.count(), 200);
}

TEST_F(LoadFile, AnEmptyFileHasNoLines) {
    const std::string empty = write("empty.txt", "");
    EXPECT_EQ(LineList::read(empty).count(), 0);
}

TEST_F(LoadFile, StopsWhereAFileEndsBeforeItsSize) {
    // sysfs reports 4096 bytes for this file and delivers a few: the read stops at the end.
    const std::string path = "/sys/devices/system/cpu/online";
    // The test is skipped where that sysfs file cannot be read.
    if (access(path.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "no " << path;
    }
    const LineList list = LineList::read(path);
    ASSERT_EQ(list.count(), 1);
    EXPECT_NE(list.lineAt(0).find_first_of("0123456789"), std::string_view::npos);
    // No NUL from unfilled buffer space may enter the line, so the read kept only the bytes
    // actually delivered.
    EXPECT_EQ(list.lineAt(0).find('\0'), std::string_view::npos);
}

// For the two-line list, -1 and 2 are both out of range; an empty list rejects 0. Each message
// carries the rejected index in parentheses.
TEST(LineAt, OutsideTheListFailsWithTheIndex) {
    const LineList list = LineList::fromBytes("a\nb\n");
    EXPECT_EQ(messageOf([&] { list.lineAt(-1); }), "リストのインデックスが範囲を超えています (-1)");
    EXPECT_EQ(messageOf([&] { list.lineAt(2); }), "リストのインデックスが範囲を超えています (2)");
    EXPECT_EQ(messageOf([] { LineList().lineAt(0); }),
              "リストのインデックスが範囲を超えています (0)");
}

} // namespace

namespace {

// A file read again in an encoding chosen by hand: converted where that encoding is, read as
// bytes otherwise, whatever its first bytes say.
struct ReadInCase {
    const char* name;
    std::string bytes;
    const char* encoding;
    Lines lines;
    // readIn is the encoding that encoding() reports after the load; convertedFrom is the encoding
    // that was converted, or empty when the bytes were kept.
    const char* readIn; // the encoding that the lines are read in afterwards
    const char* convertedFrom;
};

class ReadIn : public TempDir, public testing::WithParamInterface<ReadInCase> {};

// Every row also requires chosenByHand() to be true after readIn.
TEST_P(ReadIn, ConvertsOrReadsBytes) {
    const ReadInCase& c = GetParam();
    const LineList list = LineList::readIn(write("f.txt", c.bytes), c.encoding);
    EXPECT_EQ(allLines(list), c.lines);
    EXPECT_EQ(list.encoding().name, c.readIn);
    EXPECT_EQ(list.convertedFrom(), c.convertedFrom);
    EXPECT_TRUE(list.chosenByHand());
}

// In these rows, UTF-16LE and UTF-32BE are converted to UTF-8 with or without their mark. CP932
// over UTF-16 bytes keeps them raw, so the NUL after "a" ends the text. ISO-2022-JP bytes chosen
// as UTF-8 are kept unchanged. CP932 bytes read as ISO-2022-JP become "a" plus two U+FFFD, one per
// byte of the kanji. EUC-JP leaves CP932 bytes as they are, with no conversion.
INSTANTIATE_TEST_SUITE_P(Table, ReadIn,
                         testing::Values(ReadInCase{"Utf16WithoutItsMark",
                                                    convert("一\n二\n", "UTF-16LE"),
                                                    "UTF-16LE",
                                                    {"一", "二"},
                                                    "UTF-8",
                                                    "UTF-16LE"},
                                         ReadInCase{"Utf16WithItsMark",
                                                    "\xFF\xFE" + convert("一\n", "UTF-16LE"),
                                                    "UTF-16LE",
                                                    {"一"},
                                                    "UTF-8",
                                                    "UTF-16LE"},
                                         ReadInCase{"Utf32BigEndianWithoutItsMark",
                                                    convert("一\n", "UTF-32BE"),
                                                    "UTF-32BE",
                                                    {"一"},
                                                    "UTF-8",
                                                    "UTF-32BE"},
                                         // Its bytes as they are: the first NUL ends the text.
                                         ReadInCase{"Utf16AsBytes",
                                                    "\xFF\xFE"
                                                    "a\0b\0"s,
                                                    "CP932",
                                                    {"\xFF\xFE"
                                                     "a"},
                                                    "CP932",
                                                    ""},
                                         ReadInCase{"Iso2022JpAsBytes",
                                                    convert("日本\n", "ISO-2022-JP"),
                                                    "UTF-8",
                                                    {convert("日本", "ISO-2022-JP")},
                                                    "UTF-8",
                                                    ""},
                                         ReadInCase{"ShiftJisAsIso2022Jp",
                                                    convert("a日\n", "CP932"),
                                                    "ISO-2022-JP",
                                                    {"a\uFFFD\uFFFD"},
                                                    "UTF-8",
                                                    "ISO-2022-JP"},
                                         ReadInCase{"ShiftJisAsEucJp",
                                                    convert("日本\n", "CP932"),
                                                    "EUC-JP",
                                                    {convert("日本", "CP932")},
                                                    "EUC-JP",
                                                    ""}),
                         [](const auto& info) { return std::string(info.param.name); });

using ReadInFails = TempDir;

// A missing file fails through readIn with the same message that read gives.
TEST_F(ReadInFails, AsAFileThatCannotBeOpened) {
    const std::string missing = (dir_ / "gone.txt").string();
    EXPECT_EQ(messageOf([&] { LineList::readIn(missing, "UTF-16LE"); }),
              "ファイル " + missing + " は開けません");
}

} // namespace
