#include "engineutil.h"
#include "failure.h"
#include "fakewindow.h"
#include "linelist.h"
#include "reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using qirt::LineList;

// Large enough to be mapped and split on two threads.
constexpr std::size_t kBig = std::size_t{4} << 20;

std::string repeated(const std::string& piece, std::size_t atLeast) {
    std::string out;
    while (out.size() < atLeast) {
        out += piece;
    }
    return out;
}

// Files in a fresh folder, loaded as the window loads them: mapped under a lease whose break
// comes as a blocked signal. The folder's file system must keep leases, or the tests skip.
class MappedFile : public TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        signal_ = SIGRTMIN;
        sigemptyset(&set_);
        sigaddset(&set_, signal_);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &set_, nullptr), 0);
        if (!leasable()) {
            GTEST_SKIP() << dir_ << " keeps no leases";
        }
    }
    void TearDown() override {
        const timespec none{};
        while (sigtimedwait(&set_, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_UNBLOCK, &set_, nullptr);
        TempDir::TearDown();
    }

    LineList map(const std::string& path, std::int64_t maxLines = LineList::kMaxLines) const {
        return LineList::map(path, signal_, maxLines);
    }
    // Waits for the signal that a program waits for a leased file; false after 10 s.
    bool breakSignalled() const {
        const timespec tenSeconds{10, 0};
        return sigtimedwait(&set_, nullptr, &tenSeconds) == signal_;
    }

    int signal_ = 0;
    sigset_t set_{};

private:
    bool leasable() {
        const int fd = open(write("probe", "x").c_str(), O_RDONLY);
        const bool ok = fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
        close(fd);
        return ok;
    }
};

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

// What another program does to a file while its lines are shown.
struct ChangeCase {
    const char* name;
    void (*change)(const char* path);
};

class FileChangedWhileShown : public MappedFile, public testing::WithParamInterface<ChangeCase> {};

// The other program waits, the lines are copied, and then it goes on: the lines stay those of
// the load, and reading them no longer touches the file.
TEST_P(FileChangedWhileShown, LinesStayThoseOfTheLoad) {
    const std::string bytes = repeated("line of the load\n", kBig);
    const std::string path = write("f.txt", bytes);
    LineList list = map(path);
    ASSERT_TRUE(list.mapsFile());
    list.letFileGoIfWanted(); // nobody waits yet: nothing changes
    ASSERT_TRUE(list.mapsFile());

    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        GetParam().change(path.c_str());
        _exit(0);
    }
    ASSERT_TRUE(breakSignalled());
    EXPECT_TRUE(list.fileWanted());
    list.letFileGoIfWanted();
    EXPECT_FALSE(list.mapsFile());
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status));

    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_LT(static_cast<std::size_t>(st.st_size), bytes.size()) << "the change was made";
    EXPECT_EQ(allLines(list), allLines(LineList::fromBytes(bytes)));
}

INSTANTIATE_TEST_SUITE_P(Table, FileChangedWhileShown,
                         testing::Values(ChangeCase{"Truncated",
                                                    [](const char* path) { truncate(path, 0); }},
                                         ChangeCase{"RewrittenShorter",
                                                    [](const char* path) {
                                                        const int fd =
                                                            open(path, O_WRONLY | O_TRUNC);
                                                        (void)!::write(fd, "new\n", 4);
                                                        close(fd);
                                                    }},
                                         ChangeCase{"OverwrittenInPlaceThenCut",
                                                    [](const char* path) {
                                                        const int fd = open(path, O_WRONLY);
                                                        (void)!pwrite(fd, "XXXX", 4, 0);
                                                        (void)!ftruncate(fd, 100);
                                                        close(fd);
                                                    }}),
                         [](const auto& info) { return info.param.name; });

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

// A file larger than the address space the program may have cannot be mapped: it fails as a
// file that cannot be opened, and the lines loaded before stay. The limit is set in a child
// process, as prlimit --as would.
TEST_F(MappedFile, LargerThanTheAddressSpaceAllowedFailsAndKeepsTheFormerLines) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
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
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = write("f.txt", repeated("line\n", std::size_t{64} << 20));
    const auto underALimit = [&] {
        FakeWindow window;
        qirt::Reader reader(window);
        reader.loadLines(map(path));
        // What is mapped now, and a little more: not another 64 MiB.
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        std::FILE* status = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        (void)!std::fscanf(status, "%lu", &pages);
        std::fclose(status);
        limit.rlim_cur = pages * 4096 + (std::size_t{16} << 20);
        setrlimit(RLIMIT_AS, &limit);
        // A writer that does not wait: its open fails, and the break is under way.
        const bool refused = open(path.c_str(), O_WRONLY | O_NONBLOCK) < 0 && errno == EWOULDBLOCK;
        const bool failedRight =
            messageOf([&] { reader.letFileGoIfWanted(); }) == "ファイル " + path + " は開けません";
        const bool emptied =
            reader.lines().count() == 0 && window.title.empty() && window.calls.back() == "title ";
        const bool letGo = open(path.c_str(), O_WRONLY | O_NONBLOCK) >= 0;
        std::exit(refused && failedRight && emptied && letGo ? 0 : 1);
    };
    EXPECT_EXIT(underALimit(), testing::ExitedWithCode(0), "");
}

} // namespace
