#include "engineutil.h"
#include "fakewindow.h"
#include "linelist.h"
#include "mappedfile.h"
#include "reader.h"

#include <atomic>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using qirt::LineList;
using qirt::Reader;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::size_t kGrow = LineList::kIndexAsideFrom;

// The bytes are made when the row runs, as the mapping tests make theirs.
struct GrowCase {
    const char* name;
    std::string (*bytes)();
    std::uint64_t step = LineList::kIndexStep;
    // Whether lines are still to index once the first ones show.
    bool growsAfterBegin = true;
};

void PrintTo(const GrowCase& row, std::ostream* os) {
    *os << row.name;
}

// The last line that the list counts is the line that a whole read gives; but a first line
// whose end is not found yet, which shows as far as it is indexed.
void expectLastLineOf(const LineList& list, const LineList& whole) {
    const std::int64_t last = list.count() - 1;
    if (last == 0 && !list.indexed()) {
        ASSERT_TRUE(whole.lineAt(0).starts_with(list.lineAt(0))) << "the first line, growing";
        return;
    }
    ASSERT_EQ(list.lineAt(last), whole.lineAt(last)) << "line " << last;
}

// Indexes the list to its end, checking at every step that each line it counts is the line
// that a whole read gives.
void expectGrowsInto(LineList& list, const LineList& whole) {
    for (;;) {
        ASSERT_LE(list.count(), whole.count());
        if (list.count() > 0) {
            expectLastLineOf(list, whole);
        }
        if (list.indexed()) {
            break;
        }
        list.indexMore();
        ASSERT_NE(list.takeIndexed(), LineList::Index::stopped);
    }
    EXPECT_EQ(allLines(list), allLines(whole));
    EXPECT_EQ(list.encoding().name, whole.encoding().name);
}

template <class Fixture>
class Grows : public Fixture, public testing::WithParamInterface<GrowCase> {
protected:
    void growsAsAWholeRead(int leaseSignal) {
        const std::string bytes = GetParam().bytes();
        const LineList whole = LineList::fromBytes(bytes);
        LineList list = LineList::begin(this->write("f.txt", bytes), leaseSignal,
                                        LineList::kMaxLines, GetParam().step);
        EXPECT_EQ(list.indexed(), !GetParam().growsAfterBegin);
        EXPECT_GE(list.count(), 1);
        expectGrowsInto(list, whole);
    }
    // As the window reads while its job indexes, with the job's step between the window's
    // look at the index and its read: the last line counted is the line of a whole read, up to
    // the index's end, NUL and file end included.
    void lastLineReadsRightAfterAStepUnseen(int leaseSignal) {
        const std::string bytes = GetParam().bytes();
        const LineList whole = LineList::fromBytes(bytes);
        LineList list = LineList::begin(this->write("f.txt", bytes), leaseSignal,
                                        LineList::kMaxLines, GetParam().step);
        LineList::Index state = LineList::Index::growing;
        while (state == LineList::Index::growing) {
            state = list.takeIndexed();
            list.indexMore();
            expectLastLineOf(list, whole);
        }
        EXPECT_EQ(state, LineList::Index::whole);
        EXPECT_EQ(list.count(), whole.count());
    }
};

using CopiedGrows = Grows<TempDir>;
using MappedGrows = Grows<MappedFile>;

TEST_P(CopiedGrows, IntoTheLinesOfAWholeRead) {
    growsAsAWholeRead(0);
}

TEST_P(MappedGrows, IntoTheLinesOfAWholeRead) {
    growsAsAWholeRead(signal_);
}

TEST_P(CopiedGrows, TheLastLineReadsRightAfterAStepUnseen) {
    lastLineReadsRightAfterAStepUnseen(0);
}

TEST_P(MappedGrows, TheLastLineReadsRightAfterAStepUnseen) {
    lastLineReadsRightAfterAStepUnseen(signal_);
}

const auto kGrowCases = testing::Values(
    GrowCase{"LfLines", [] { return repeated("line\n", kGrow); }},
    // The first step ends between a CR and its LF: the line before counts once the LF is seen.
    GrowCase{"CrLfSplitByAStep", [] { return repeated("abcd\r\n", kGrow); }, 6 * 100000 + 5},
    // Every step ends right after a CR that ends a line all by itself.
    GrowCase{"LoneCrAtEveryStepEnd", [] { return repeated("abcd\r", kGrow); }, 500000},
    GrowCase{"NoLineEndAtTheEnd", [] { return repeated("line\n", kGrow) + "last"; }},
    GrowCase{"FirstLineLongerThanAStep",
             [] { return std::string(3 * kMiB, 'x') + "\n" + repeated("y\n", kGrow); }, kMiB},
    // Its first MiB shows at once; the end of the line is found as the rest is indexed.
    GrowCase{"OneLineLongerThanTheThreshold", [] { return std::string(kGrow + 5, 'z'); }, kMiB},
    GrowCase{"NulAfterTheFirstMiB",
             [] { return repeated("line\n", 2 * kMiB) + '\0' + repeated("never shown\n", kGrow); },
             kMiB},
    // A step ends right after a line end, and the next begins with a NUL: the index ends on
    // the line start that the step before had counted past.
    GrowCase{
        "NulRightAtAStepsStart",
        [] { return repeated("abcdefg\n", 3 * kMiB) + '\0' + repeated("never shown\n", kGrow); },
        kMiB},
    GrowCase{"NulInTheFirstMiB",
             [] { return repeated("line\n", 1000) + '\0' + repeated("never shown\n", kGrow); },
             kMiB, false},
    GrowCase{"JustBelowTheThreshold",
             [] {
                 std::string bytes = repeated("line\n", kGrow);
                 bytes.resize(kGrow - 1);
                 return bytes;
             },
             LineList::kIndexStep, false},
    GrowCase{"AtTheThreshold",
             [] {
                 std::string bytes = repeated("line\n", kGrow);
                 bytes.resize(kGrow);
                 return bytes;
             }},
    // A mapped file's second half is indexed on another thread from the first line start past
    // the middle, and joins the first half's index there.
    GrowCase{
        "NulInTheSecondHalf",
        [] { return repeated("line\n", kGrow) + '\0' + repeated("never shown\n", kGrow / 2); }},
    GrowCase{
        "NulInTheFirstHalfWhileTheSecondIsIndexed",
        [] { return repeated("line\n", kGrow / 4 * 3) + '\0' + repeated("never shown\n", kGrow); }},
    GrowCase{"CrLfAroundTheMiddle", [] { return repeated("abcdefg\r\n", kGrow); }},
    // No line starts within reach of the middle: the first half's index goes on alone.
    GrowCase{"NoLineStartNearTheMiddle",
             [] {
                 return repeated("line\n", kGrow / 2 - 1000) + std::string(kGrow / 4 + 2000, 'm') +
                        "\n" + repeated("line\n", kGrow / 4);
             }},
    // The encoding is chosen from the first MiB, as for a whole read.
    GrowCase{"ShiftJisText",
             [] { return repeated(convert("日本語の文章です。\n", "SHIFT_JIS"), kGrow); }});

INSTANTIATE_TEST_SUITE_P(Table, CopiedGrows, kGrowCases,
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Table, MappedGrows, kGrowCases,
                         [](const auto& info) { return std::string(info.param.name); });

class GrowingFile : public TempDir {};

// A file of one line without an end, read where it lies or copied, shows its first bytes as a
// file of many lines does: its end is not looked for before the first line shows.
TEST_F(MappedFile, OneLineWithoutAnEndShowsItsFirstBytesBeforeItsEndIsFound) {
    const std::string bytes = std::string(64 * kMiB, 'x');
    const std::string path = write("f.txt", bytes);
    for (const int leaseSignal : {signal_, 0}) {
        LineList list = LineList::begin(path, leaseSignal, LineList::kMaxLines, kMiB);
        EXPECT_FALSE(list.indexed()) << "lease signal " << leaseSignal;
        ASSERT_EQ(list.count(), 1);
        EXPECT_LT(list.lineAt(0).size(), 8 * kMiB);
        EXPECT_TRUE(std::string_view(bytes).starts_with(list.lineAt(0)));
        while (list.indexMore()) {
        }
        EXPECT_EQ(list.takeIndexed(), LineList::Index::whole);
        EXPECT_EQ(list.lineAt(0), bytes);
    }
}

TEST_F(GrowingFile, TooManyLinesInTheFirstStepAreRefusedBeforeAnyLineShows) {
    const std::string path = write("f.txt", repeated("\n", kGrow));
    EXPECT_EQ(messageOf([&] { (void)LineList::begin(path, 0, 1000); }),
              "ファイル " + path + " は開けません");
}

// Lines so short that their index outgrows the memory it may take: it stops there, and the
// lines are not shown as if they were the whole file.
TEST_F(GrowingFile, AnIndexPastItsMemoryStops) {
    const std::string path = write("f.txt", repeated("\n", kGrow));
    LineList list = LineList::begin(path, 0, LineList::kMaxLines, kMiB, 16 * kMiB);
    ASSERT_FALSE(list.indexed());
    while (list.indexMore()) {
    }
    EXPECT_EQ(list.takeIndexed(), LineList::Index::stopped);
    EXPECT_FALSE(list.indexed());
}

TEST_F(GrowingFile, AnIndexUnderAMemoryLimitStopsAndNothingIsKilled) {
#if defined(__SANITIZE_ADDRESS__) || defined(QIRT_TSAN)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 16 MiB of empty lines take 64 MiB of index; the limit leaves 32 MiB more than now.
    const std::string path = write("f.txt", repeated("\n", kGrow));
    const auto underALimit = [&] {
        std::ifstream status("/proc/self/status");
        std::string line;
        rlim_t kib = 0;
        while (std::getline(status, line)) {
            if (line.starts_with("VmSize:")) {
                kib = std::stoull(line.substr(7));
            }
        }
        const rlim_t bytes = (kib << 10) + (rlim_t{32} << 20);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
        LineList list = LineList::begin(path, 0, LineList::kMaxLines, kMiB);
        while (list.indexMore()) {
        }
        std::exit(list.takeIndexed() == LineList::Index::stopped ? 0 : 1);
    };
    EXPECT_EXIT(underALimit(), testing::ExitedWithCode(0), "");
}

TEST_F(GrowingFile, AFileCutShortWhileReadEndsWhereItWasCut) {
    const std::string bytes = repeated("line\n", kGrow);
    const std::string path = write("f.txt", bytes);
    LineList list = LineList::begin(path, 0, LineList::kMaxLines, kMiB);
    std::filesystem::resize_file(path, 8 * kMiB);
    expectGrowsInto(list, LineList::fromBytes(bytes.substr(0, 8 * kMiB)));
}

class MappedGrowing : public MappedFile {};

// As the window reads it: another thread indexes while this one counts and reads the lines.
TEST_F(MappedGrowing, LinesCountedAreReadWhileAnotherThreadIndexes) {
    const std::string bytes = repeated("abc\r\nline\n", 4 * kGrow);
    const LineList whole = LineList::fromBytes(bytes);
    LineList list = LineList::begin(write("f.txt", bytes), signal_, LineList::kMaxLines, kMiB);
    std::thread indexer([&list] {
        while (list.indexMore()) {
        }
    });
    std::int64_t checked = 0;
    while (list.takeIndexed() == LineList::Index::growing || checked < list.count()) {
        for (; checked < list.count(); checked += 997) {
            ASSERT_EQ(list.lineAt(checked), whole.lineAt(checked)) << "line " << checked;
        }
    }
    indexer.join();
    EXPECT_EQ(list.count(), whole.count());
    EXPECT_EQ(list.lineAt(list.count() - 1), whole.lineAt(whole.count() - 1));
}

// A writer waits for the file while it is indexed: the lines get their own copy, the writer
// goes on, and the index goes on over the copy, never over what the writer made.
TEST_F(MappedGrowing, AWriterGetsTheFileAndTheIndexGoesOnOverTheCopy) {
    // Large, so that the second half is still read when the writer comes.
    const std::string bytes = repeated(std::string(1000, 'x') + "\n", 8 * kGrow);
    const std::string path = write("f.txt", bytes);
    LineList list = LineList::begin(path, signal_, LineList::kMaxLines, kMiB);
    ASSERT_TRUE(list.mapsFile());
    ASSERT_FALSE(list.indexed());
    const pid_t other = runElsewhere(
        [](const char* p) {
            const int fd = open(p, O_WRONLY | O_TRUNC);
            (void)!::write(fd, "new\n", 4);
            close(fd);
        },
        path);
    ASSERT_TRUE(breakSignalled());
    std::atomic<bool> never{false};
    ASSERT_TRUE(list.copyOwnBytes(never));
    list.letFileGo();
    ASSERT_TRUE(endedWell(other));
    expectGrowsInto(list, LineList::fromBytes(bytes));
}

// Told to stop, the second thread stops where it is, and the index goes on without it.
TEST_F(MappedGrowing, AfterAnInterruptTheFirstHalfIndexesTheSecond) {
    const std::string bytes = repeated(std::string(1000, 'x') + "\n", 8 * kGrow);
    LineList list = LineList::begin(write("f.txt", bytes), signal_, LineList::kMaxLines, kMiB);
    list.interruptIndex();
    expectGrowsInto(list, LineList::fromBytes(bytes));
}

TEST_F(MappedGrowing, TooManyLinesInTheSecondHalfStopTheIndex) {
    const std::string path = write("f.txt", repeated("ab\n", kGrow));
    LineList list = LineList::begin(path, signal_, std::int64_t{4} << 20, kMiB);
    ASSERT_FALSE(list.indexed());
    while (list.indexMore()) {
    }
    EXPECT_EQ(list.takeIndexed(), LineList::Index::stopped);
}

// A field of this process's /proc status, in its unit; -1 when it is not there.
long long statusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name + ":")) {
            return std::stoll(line.substr(name.size() + 1));
        }
    }
    return -1;
}

// The memory that this process held at its peak since the last forgetPeak(), in bytes.
std::uint64_t peakResident() {
    return static_cast<std::uint64_t>(statusField("VmHWM")) << 10;
}

void forgetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The second half, left to run alone while the first half waits (as a busy job's thread may),
// stops where both halves together reach the limit, not once the first half joins it.
TEST_F(MappedGrowing, TheSecondHalfsIndexStaysWithinTheMemoryLimitWhileTheFirstWaits) {
#ifdef QIRT_TSAN
    GTEST_SKIP() << "ThreadSanitizer's shadow of the index outweighs the limit";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Its second half is 32 MiB of empty lines: 128 MiB of index, eight times the limit.
    const std::string path =
        write("f.txt", repeated("0123456789abcde\n", 2 * kGrow) + repeated("\n", 2 * kGrow));
    const auto alone = [&] {
        forgetPeak(); // the file's bytes, made in this process too, held more
        const std::uint64_t before = peakResident();
        LineList list = LineList::begin(path, signal_, LineList::kMaxLines, kMiB, 16 * kMiB);
        for (int waited = 0; statusField("Threads") > 1; ++waited) {
            if (waited == 60000) {
                std::fprintf(stderr, "the second half still ran after 60 s\n");
                std::exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::uint64_t grew = peakResident() - before;
        if (grew > 48 * kMiB) {
            std::fprintf(stderr, "the index took %llu MiB\n",
                         static_cast<unsigned long long>(grew / kMiB));
            std::exit(2);
        }
        while (list.indexMore()) {
        }
        std::exit(list.takeIndexed() == LineList::Index::stopped ? 0 : 1);
    };
    EXPECT_EXIT(alone(), testing::ExitedWithCode(0), "");
}

// Cut short behind its lease (an open with O_TRUNC breaks no read lease): the index stops, and
// the lines are not the file's.
TEST_F(MappedGrowing, AFileCutBehindItsLeaseStopsTheIndex) {
    const std::string path = write("f.txt", repeated("line\n", kGrow));
    LineList list = LineList::begin(path, signal_, LineList::kMaxLines, kMiB);
    ASSERT_FALSE(list.indexed());
    close(open(path.c_str(), O_RDONLY | O_TRUNC));
    while (list.indexMore()) {
    }
    EXPECT_EQ(list.takeIndexed(), LineList::Index::stopped);
}

// The reader over a file whose lines are indexed as it reads them.
class GrowingReader : public TempDir {
protected:
    void load(const std::string& bytes, std::int64_t maxLines = LineList::kMaxLines) {
        path_ = write("f.txt", bytes);
        reader_.loadLines(std::make_unique<LineList>(LineList::begin(path_, 0, maxLines, kMiB)));
        ASSERT_TRUE(reader_.indexing());
    }
    // Indexes one more step and takes it in; the calls that the window saw meanwhile.
    std::vector<std::string> indexOneStep() {
        window_.calls.clear();
        reader_.sharedLines()->indexMore();
        reader_.linesIndexed();
        return window_.calls;
    }
    void indexToTheEnd() {
        while (reader_.indexing()) {
            indexOneStep();
        }
    }

    std::string path_;
    FakeWindow window_;
    Reader reader_{window_};
};

TEST_F(GrowingReader, ShowsLineZeroThenTheRangeOfTheLinesIndexed) {
    path_ = write("f.txt", "first\n" + repeated("line\n", kGrow));
    reader_.loadLines(
        std::make_unique<LineList>(LineList::begin(path_, 0, LineList::kMaxLines, kMiB)));
    const std::vector<std::string> expected = {
        "lines going", "title first", "max " + std::to_string(reader_.lines().count() - 1)};
    EXPECT_EQ(window_.calls, expected);
}

TEST_F(GrowingReader, GrowingMovesOnlyTheRange) {
    const std::string bytes = repeated("line\n", kGrow);
    load(bytes);
    while (reader_.indexing()) {
        const std::vector<std::string> calls = indexOneStep();
        ASSERT_EQ(calls.size(), 1U);
        EXPECT_EQ(calls[0], "max " + std::to_string(reader_.lines().count() - 1));
    }
    EXPECT_EQ(reader_.lines().count(), static_cast<std::int64_t>(bytes.size() / 5));
    EXPECT_EQ(reader_.position(), 0);
}

TEST_F(GrowingReader, AWheelStepPastTheIndexedEndWaitsForIt) {
    load(repeated("line\n", kGrow) + "last");
    reader_.setPosition(reader_.max());
    const int end = reader_.position();
    window_.calls.clear();
    EXPECT_TRUE(reader_.wheelWaits(-Reader::kNotch));
    EXPECT_FALSE(reader_.wheelWaits(Reader::kNotch)); // back a line is there already
    EXPECT_TRUE(reader_.wheelStep(-Reader::kNotch));
    EXPECT_TRUE(window_.calls.empty());
    indexOneStep();
    EXPECT_FALSE(reader_.wheelWaits(-Reader::kNotch));
    reader_.wheelStep(-Reader::kNotch);
    EXPECT_EQ(reader_.position(), end + 1);
    EXPECT_EQ(window_.title, "line");
}

TEST_F(GrowingReader, ATickAtTheIndexedEndWaitsThenGoesOn) {
    load(repeated("line\n", kGrow));
    reader_.setPosition(reader_.max());
    const int end = reader_.position();
    window_.calls.clear();
    EXPECT_TRUE(reader_.tickWaits());
    reader_.tickStep(10);
    EXPECT_TRUE(window_.calls.empty());
    indexOneStep();
    EXPECT_FALSE(reader_.tickWaits());
    reader_.tickStep(10);
    EXPECT_EQ(reader_.position(), end + 1);
}

TEST_F(GrowingReader, PastTheLastLineOnlyOnceTheIndexHasEnded) {
    load(repeated("line\n", kGrow) + "last");
    indexToTheEnd();
    reader_.setPosition(reader_.max());
    EXPECT_EQ(window_.title, "last");
    EXPECT_FALSE(reader_.wheelWaits(-Reader::kNotch));
    reader_.wheelStep(-Reader::kNotch);
    EXPECT_EQ(reader_.position(), 0);
}

TEST_F(GrowingReader, AnIndexThatStopsShortLosesTheLines) {
    // Past the first steps, more lines than may be counted.
    load(repeated("ab\n", kGrow), std::int64_t{2} << 20);
    std::string message;
    while (reader_.indexing() && message.empty()) {
        reader_.sharedLines()->indexMore();
        message = messageOf([&] { reader_.linesIndexed(); });
        message = message == "(no failure)" ? "" : message;
    }
    EXPECT_EQ(message, "ファイル " + path_ + " は開けません");
    EXPECT_EQ(reader_.lines().count(), 0);
    EXPECT_EQ(reader_.max(), 0);
    EXPECT_EQ(window_.title, "");
    EXPECT_EQ(window_.labelP, "");
}

} // namespace
