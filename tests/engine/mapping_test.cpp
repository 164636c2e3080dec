#include "engineutil.h"
#include "failure.h"
#include "fakewindow.h"
#include "linelist.h"
#include "lostpages.h"
#include "mappedfile.h"
#include "reader.h"

#include <atomic>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using qirt::LineList;

// Large enough to be mapped and split on two threads.
constexpr std::size_t kBig = std::size_t{4} << 20;

// The bytes are made when the row runs: megabytes made for every row at the start would be
// made again by each of the engine tests' processes.
struct MapCase {
    const char* name;
    std::string (*bytes)();
};

class MapSplit : public MappedFile, public testing::WithParamInterface<MapCase> {};

TEST_P(MapSplit, SameLinesAsACopy) {
    const std::string bytes = GetParam().bytes();
    const LineList list = map(write("f.txt", bytes));
    EXPECT_TRUE(list.mapsFile());
    EXPECT_EQ(allLines(list), allLines(LineList::fromBytes(bytes)));
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Table, MapSplit,
    testing::Values(
        MapCase{"LfLines", [] { return repeated("line\n", kBig); }},
        // CR LF pairs at every position against the middle, where the second half begins.
        MapCase{"CrLfLines", [] { return repeated("abcdef\r\n", kBig); }},
        MapCase{"CrLfLinesShiftedByOne", [] { return "x" + repeated("abcdef\r\n", kBig); }},
        MapCase{"CrLfLinesShiftedBySeven", [] { return "1234567" + repeated("abcdef\r\n", kBig); }},
        MapCase{"OnlyCrs", [] { return repeated("ab\r", kBig); }},
        MapCase{"NoLineEnd", [] { return std::string(kBig, 'a'); }},
        MapCase{"EndsWithoutLineEnd", [] { return repeated("line\n", kBig) + "last"; }},
        MapCase{"OnlyLfIsTheLastByte", [] { return std::string(kBig, 'a') + "\n"; }},
        MapCase{"OnlyLfJustPastTheMiddle", [] { return std::string(kBig / 2 + 1, 'a') + "\nb"; }},
        MapCase{"NulInTheFirstHalf",
                [] { return repeated("line\n", kBig / 4) + "x\0y\n"s + repeated("line\n", kBig); }},
        MapCase{"NulInTheSecondHalf",
                [] { return repeated("line\n", kBig) + "x\0y\n"s + repeated("line\n", kBig / 4); }},
        MapCase{"NulInBothHalves",
                [] {
                    return repeated("a\n", kBig / 4) + "\0"s + repeated("b\n", kBig) + "\0"s +
                           "c\n";
                }}),
    [](const auto& info) { return info.param.name; });

TEST_F(MappedFile, MoreLinesThanAllowedInTheSecondHalfFail) {
    const std::string path = write("f.txt", std::string(kBig, 'a') + "\nb\nc\nd\ne\n");
    EXPECT_EQ(messageOf([&] { map(path, 3); }), "ファイル " + path + " は開けません");
    EXPECT_EQ(map(path, 5).count(), 5);
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a mapped file shown at line 3, as a reader leaves them after three steps.
class ShownFile : public MappedFile {
protected:
    void SetUp() override {
        MappedFile::SetUp();
        if (IsSkipped()) {
            return;
        }
        bytes_ = repeated("line of the load\n", kBig);
        path_ = write("f.txt", bytes_);
        reader_.loadLines(std::make_unique<LineList>(map(path_)));
        reader_.setPosition(3);
        ASSERT_TRUE(reader_.lines().mapsFile());
    }
    // The reader shows the load's lines, read whole, and no longer reads them from the file.
    void expectLinesOfTheLoad() {
        EXPECT_FALSE(reader_.lines().mapsFile());
        EXPECT_EQ(allLines(reader_.lines()), allLines(LineList::fromBytes(bytes_)));
        EXPECT_EQ(reader_.position(), 3);
    }
    // The reader lost its lines, and said so: nothing is shown, and no line can be asked for.
    void expectLinesLost(const std::string& message) {
        EXPECT_EQ(message, "ファイル " + path_ + " は開けません");
        EXPECT_EQ(reader_.lines().count(), 0);
        EXPECT_EQ(reader_.max(), 0);
        EXPECT_EQ(reader_.position(), 0);
        EXPECT_EQ(window_.title, "");
        EXPECT_EQ(window_.labelP, "");
        EXPECT_FALSE(reader_.wheelStep(-qirt::Reader::kNotch));
    }

    std::string bytes_;
    std::string path_;
    FakeWindow window_;
    qirt::Reader reader_{window_};
};

// What another program does to a file while its lines are shown, and what the file holds then.
struct ChangeCase {
    const char* name;
    void (*change)(const char* path);
    std::string (*after)(const std::string& before);
};

class FileChangedWhileShown : public ShownFile, public testing::WithParamInterface<ChangeCase> {};

// The other program waits, the lines are copied, and then it goes on: the lines stay those of
// the load, and the file ends as the other program made it.
TEST_P(FileChangedWhileShown, LinesStayThoseOfTheLoad) {
    letFileGoIfWanted(reader_); // nobody waits yet: nothing changes
    ASSERT_TRUE(reader_.lines().mapsFile());

    const pid_t other = runElsewhere(GetParam().change, path_);
    ASSERT_TRUE(breakSignalled());
    EXPECT_TRUE(reader_.lines().fileWanted());
    EXPECT_EQ(messageOf([&] { letFileGoIfWanted(reader_); }), "(no failure)");
    ASSERT_TRUE(endedWell(other));
    expectLinesOfTheLoad();
    EXPECT_EQ(contentOf(path_), GetParam().after(bytes_));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileChangedWhileShown,
    testing::Values(ChangeCase{"Appended",
                               [](const char* path) {
                                   const int fd = open(path, O_WRONLY | O_APPEND);
                                   (void)!::write(fd, "x\n", 2);
                                   close(fd);
                               },
                               [](const std::string& before) { return before + "x\n"; }},
                    ChangeCase{
                        "WrittenInPlaceAtTheStart",
                        [](const char* path) {
                            const int fd = open(path, O_WRONLY);
                            (void)!pwrite(fd, "PATCHED\n", 8, 0);
                            close(fd);
                        },
                        [](const std::string& before) { return "PATCHED\n" + before.substr(8); }},
                    ChangeCase{"Truncated", [](const char* path) { (void)!truncate(path, 0); },
                               [](const std::string&) { return std::string(); }},
                    ChangeCase{"CutAfterAnOpenForReadingAndWriting",
                               [](const char* path) {
                                   const int fd = open(path, O_RDWR);
                                   (void)!ftruncate(fd, 100);
                                   close(fd);
                               },
                               [](const std::string& before) { return before.substr(0, 100); }},
                    ChangeCase{"RewrittenShorter",
                               [](const char* path) {
                                   const int fd = open(path, O_WRONLY | O_TRUNC);
                                   (void)!::write(fd, "new\n", 4);
                                   close(fd);
                               },
                               [](const std::string&) { return std::string("new\n"); }},
                    ChangeCase{"HolePunched",
                               [](const char* path) {
                                   const int fd = open(path, O_WRONLY);
                                   (void)!fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                                                    0, 65536);
                                   close(fd);
                               },
                               [](const std::string& before) {
                                   return std::string(65536, '\0') + before.substr(65536);
                               }}),
    [](const auto& info) { return info.param.name; });

// Removing the file, or putting another in its place, breaks no lease and changes no byte of
// the file whose lines are shown: they stay mapped, and read as loaded.
TEST_F(ShownFile, RemovedOrReplacedTheLinesStay) {
    const std::string other = write("other.txt", "other\n");
    ASSERT_EQ(rename(other.c_str(), path_.c_str()), 0);
    EXPECT_EQ(allLines(reader_.lines()), allLines(LineList::fromBytes(bytes_)));
    ASSERT_EQ(unlink(path_.c_str()), 0);
    EXPECT_EQ(messageOf([&] { reader_.checkLines(); }), "(no failure)");
    EXPECT_EQ(allLines(reader_.lines()), allLines(LineList::fromBytes(bytes_)));
}

// An open with O_TRUNC but only for reading cuts the file without a break of the lease: the
// pages read next are gone. They read as zeros, and the lines are lost, never shown changed.
TEST_F(ShownFile, CutWithoutABreakLosesTheLines) {
    close(open(path_.c_str(), O_RDONLY | O_TRUNC));
    EXPECT_EQ(reader_.lines().lineAt(3).find_first_not_of('\0'), std::string_view::npos);
    EXPECT_FALSE(reader_.lines().intact());
    expectLinesLost(messageOf([&] { reader_.checkLines(); }));
}

// Cut so, and then opened to write: the break comes before a page was read, and the copy
// must not take the zeros for the file's bytes.
TEST_F(ShownFile, CutWithoutABreakThenWantedLosesTheLines) {
    close(open(path_.c_str(), O_RDONLY | O_TRUNC));
    const pid_t other = runElsewhere(
        [](const char* path) {
            const int fd = open(path, O_WRONLY);
            (void)!::write(fd, "new\n", 4);
            close(fd);
        },
        path_);
    ASSERT_TRUE(breakSignalled());
    expectLinesLost(messageOf([&] { letFileGoIfWanted(reader_); }));
    ASSERT_TRUE(endedWell(other));
    EXPECT_EQ(contentOf(path_), "new\n");
}

// Sets the system's lease-break time for as long as it lives; the tests that need it skip
// where it cannot be set (it takes root).
class LeaseBreakTime {
public:
    explicit LeaseBreakTime(int seconds) {
        std::ifstream("/proc/sys/fs/lease-break-time") >> former_;
        std::ofstream out("/proc/sys/fs/lease-break-time");
        set_ = former_ > 0 && static_cast<bool>(out << seconds << std::flush);
    }
    LeaseBreakTime(const LeaseBreakTime&) = delete;
    LeaseBreakTime& operator=(const LeaseBreakTime&) = delete;
    ~LeaseBreakTime() {
        if (set_) {
            std::ofstream("/proc/sys/fs/lease-break-time") << former_;
        }
    }
    bool set() const { return set_; }

private:
    int former_ = 0;
    bool set_ = false;
};

// The program did not answer the break within the lease-break time (stopped in a debugger, or
// a machine deep in swap): the writer went on and changed the file. The lines go, and none of
// the changed bytes is ever shown.
TEST_F(ShownFile, ABreakAnsweredTooLateLosesTheLines) {
    const LeaseBreakTime shortBreak(1);
    if (!shortBreak.set()) {
        GTEST_SKIP() << "the lease-break time cannot be set here";
    }
    const pid_t other = runElsewhere(
        [](const char* path) {
            const int fd = open(path, O_WRONLY);
            (void)!pwrite(fd, "PATCHED\n", 8, 0);
            close(fd);
        },
        path_);
    ASSERT_TRUE(breakSignalled());
    ASSERT_TRUE(endedWell(other)); // the writer waited out the break time, and went on
    expectLinesLost(messageOf([&] { letFileGoIfWanted(reader_); }));
    EXPECT_EQ(contentOf(path_), "PATCHED\n" + bytes_.substr(8));
}

// A copy stopped part way (the window closes meanwhile) keeps nothing, and the writer goes on.
TEST_F(ShownFile, AStoppedCopyLosesTheLinesAndLetsTheFileGo) {
    const pid_t other = runElsewhere([](const char* path) { (void)!truncate(path, 0); }, path_);
    ASSERT_TRUE(breakSignalled());
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(reader_.sharedLines()->copyOwnBytes(stop));
    expectLinesLost(messageOf([&] { reader_.letFileGo(false); }));
    ASSERT_TRUE(endedWell(other));
    EXPECT_EQ(contentOf(path_), "");
}

// A large file is read on another thread, which takes the lease and then ends: the notice
// that a program waits must still come, to the process.
TEST_F(MappedFile, ALeaseTakenOnAnEndedThreadStillHearsTheWriter) {
    const std::string path = write("f.txt", repeated("line\n", kBig));
    LineList list;
    std::thread([&] { list = map(path); }).join();
    ASSERT_TRUE(list.mapsFile());
    const pid_t other = runElsewhere([](const char* p) { (void)!truncate(p, 0); }, path);
    ASSERT_TRUE(breakSignalled());
    std::atomic<bool> never{false};
    EXPECT_TRUE(list.copyOwnBytes(never));
    list.letFileGo();
    ASSERT_TRUE(endedWell(other));
    EXPECT_EQ(list.lineAt(0), "line");
}

// Files of another user are copied: their owner's programs never wait for this one, also when
// it runs with the right to lease any file.
TEST_F(MappedFile, AFileOfAnotherUserIsCopied) {
    const std::string path = write("f.txt", repeated("line\n", kBig));
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(map(path).mapsFile());
}

// A fault that is no lost page of a watched mapping still ends the program, as it would
// without the handler.
TEST(LostPages, ASigbusOutsideTheWatchedMappingsKeepsItsHandling) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(qirt::LostPages::install());
    const auto readPastTheEnd = [] {
        char name[] = "/tmp/qirt-bus-XXXXXX";
        const int fd = mkstemp(name);
        unlink(name);
        (void)!ftruncate(fd, 8192);
        auto* p = static_cast<volatile char*>(mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0));
        (void)!ftruncate(fd, 0);
        std::exit(p[4096]); // not watched: the fault is no lost page of a load
    };
    EXPECT_DEATH(readPastTheEnd(), "");
}

struct CopyCase {
    const char* name;
    std::size_t size;
    bool openForWriting;
    bool withSignal;
};

class CopiedInstead : public MappedFile, public testing::WithParamInterface<CopyCase> {};

// Where no lease can be had, or none is wanted, the lines are a copy, read as by read().
TEST_P(CopiedInstead, SameLines) {
    const std::string bytes = repeated("line\n", GetParam().size);
    const std::string path = write("f.txt", bytes);
    const int writer = GetParam().openForWriting ? open(path.c_str(), O_WRONLY) : -1;
    const LineList list = LineList::map(path, GetParam().withSignal ? signal_ : 0);
    EXPECT_FALSE(list.mapsFile());
    EXPECT_EQ(list.count(), LineList::fromBytes(bytes).count());
    if (writer >= 0) {
        close(writer);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CopiedInstead,
                         testing::Values(CopyCase{"OpenForWritingElsewhere", kBig, true, true},
                                         CopyCase{"NoSignalToBreakWith", kBig, false, false},
                                         CopyCase{"SmallFile", 1000, false, true}),
                         [](const auto& info) { return info.param.name; });

// Text in UTF-16, UTF-32 or ISO-2022-JP is converted as it is read, on either side of the size
// from which files are mapped: never mapped, and its lines are those of the UTF-8 text that it
// makes.
struct MarkedCase {
    const char* name;
    const char* encoding;
    std::string mark;
    std::size_t size;
};

class ConvertedFile : public MappedFile, public testing::WithParamInterface<MarkedCase> {};

TEST_P(ConvertedFile, ReadAsUtf8NeverMapped) {
    std::string text;
    for (int i = 0; text.size() < GetParam().size; ++i) {
        text += "行 " + std::to_string(i) + "\r\n";
    }
    const std::string path = write("f.txt", GetParam().mark + convert(text, GetParam().encoding));
    for (const LineList& list : {LineList::read(path), map(path)}) {
        EXPECT_FALSE(list.mapsFile());
        EXPECT_EQ(allLines(list), allLines(LineList::fromBytes(text)));
        EXPECT_EQ(list.encoding().name, "UTF-8");
    }
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    BothSidesOfTheMappingSize, ConvertedFile,
    testing::Values(MarkedCase{"Utf16Small", "UTF-16LE", "\xFF\xFE", 1000},
                    MarkedCase{"Utf16AtTheMappingSize", "UTF-16LE", "\xFF\xFE", LineList::kMapFrom},
                    MarkedCase{"Utf16Mappable", "UTF-16LE", "\xFF\xFE", 2 * LineList::kMapFrom},
                    MarkedCase{"Utf32Small", "UTF-32LE", "\xFF\xFE\0\0"s, 1000},
                    MarkedCase{"Utf32Mappable", "UTF-32BE", "\0\0\xFE\xFF"s,
                               2 * LineList::kMapFrom},
                    MarkedCase{"Iso2022JpSmall", "ISO-2022-JP", "", 1000},
                    MarkedCase{"Iso2022JpMappable", "ISO-2022-JP", "", 2 * LineList::kMapFrom}),
    [](const auto& info) { return std::string(info.param.name); });

// A file larger than the address space the program may have cannot be mapped: it fails as a
// file that cannot be opened, and the lines loaded before stay. The limit is set in a child
// process, as prlimit --as would.
TEST_F(MappedFile, LargerThanTheAddressSpaceAllowedFailsAndKeepsTheFormerLines) {
#if defined(__SANITIZE_ADDRESS__) || defined(QIRT_TSAN)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string kept = write("kept.txt", repeated("kept\n", std::size_t{2} << 20));
    // 3 GiB that take no disk: the mapping fails before a byte is read.
    const std::string huge = write("huge.txt", "x");
    ASSERT_EQ(truncate(huge.c_str(), off_t{3} << 30), 0);
    const auto underALimit = [&] {
        LineList list = map(kept);
        const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
        setrlimit(RLIMIT_AS, &limit);
        const bool failedRight =
            messageOf([&] { list = map(huge); }) == "ファイル " + huge + " は開けません";
        std::exit(failedRight && list.mapsFile() && list.lineAt(0) == "kept" ? 0 : 1);
    };
    EXPECT_EXIT(underALimit(), testing::ExitedWithCode(0), "");
}

// When the copy cannot be had, the lines go, the bar empties, the failure is the load's, and
// the waiting program still goes on. The limit is set in a child process.
TEST_F(MappedFile, NoMemoryForTheCopyEmptiesTheBarAndLetsTheFileGo) {
#if defined(__SANITIZE_ADDRESS__) || defined(QIRT_TSAN)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = write("f.txt", repeated("line\n", std::size_t{64} << 20));
    const auto underALimit = [&] {
        FakeWindow window;
        qirt::Reader reader(window);
        reader.loadLines(std::make_unique<LineList>(map(path)));
        reader.setPosition(3);
        // What is mapped now, and a little more: not another 64 MiB.
        limitAddressSpaceTo(addressSpaceInUse() + (std::size_t{16} << 20));
        // A writer that does not wait: its open fails, and the break is under way.
        const bool refused = open(path.c_str(), O_WRONLY | O_NONBLOCK) < 0 && errno == EWOULDBLOCK;
        const bool failedRight =
            messageOf([&] { letFileGoIfWanted(reader); }) == "ファイル " + path + " は開けません";
        const bool emptied = reader.lines().count() == 0 && reader.max() == 0 &&
                             window.title.empty() && window.labelP.empty();
        const bool letGo = open(path.c_str(), O_WRONLY | O_NONBLOCK) >= 0;
        std::exit(refused && failedRight && emptied && letGo ? 0 : 1);
    };
    EXPECT_EXIT(underALimit(), testing::ExitedWithCode(0), "");
}

// Memory that runs out while both halves of a large file are split, each on its thread, fails
// as a file that cannot be opened: neither thread's failure ends the program. The limit is set
// in a child process, leaving room for the mapping and the second thread but not the index.
TEST_F(MappedFile, NoMemoryWhileBothHalvesAreSplitFailsAsAFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(QIRT_TSAN)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::size_t size = std::size_t{32} << 20;
    ASSERT_GE(size, LineList::kTwoThreadsFrom);
    const std::string path = write("f.txt", std::string(size, '\n'));
    const auto underALimit = [&] {
        // The mapping, the second thread's stack, and a little: not an index of 32 M lines.
        limitAddressSpaceTo(addressSpaceInUse() + size + (std::size_t{8} << 20) +
                            (std::size_t{12} << 20));
        const bool failedRight =
            messageOf([&] { (void)map(path); }) == "ファイル " + path + " は開けません";
        std::exit(failedRight ? 0 : 1);
    };
    EXPECT_EXIT(underALimit(), testing::ExitedWithCode(0), "");
}

} // namespace
