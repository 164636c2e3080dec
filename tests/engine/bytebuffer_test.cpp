#include "bytebuffer.h"
#include "engineutil.h"
#include "linelist.h"
#include "prefault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <seccomp.h>
#include <string>
#include <sys/mman.h>

namespace {

using qirt::ByteBuffer;
using qirt::kReadChunk;
using qirt::LineList;

constexpr int kPopulateWrite = 23; // MADV_POPULATE_WRITE, which glibc 2.36 does not name

// From here on this process meets madvise(MADV_POPULATE_WRITE) as a kernel before 5.14 or a
// sandbox that refuses it: EINVAL. Exits with 3 when the filter cannot be set.
void refusePopulateWrite() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr ||
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(madvise), 1,
                         SCMP_A2(SCMP_CMP_EQ, kPopulateWrite)) != 0 ||
        seccomp_load(filter) != 0) {
        std::_Exit(3);
    }
    seccomp_release(filter);
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED || madvise(page, 4096, kPopulateWrite) == 0 || errno != EINVAL) {
        std::_Exit(3);
    }
    munmap(page, 4096);
}

// Lines of 'x' up to size bytes: a zero written over any byte would end the text there.
std::string linesOfSize(std::size_t size) {
    std::string line(99, 'x');
    line += '\n';
    std::string text;
    text.reserve(size);
    while (text.size() + line.size() <= size) {
        text += line;
    }
    text.append(size - text.size(), 'y');
    return text;
}

// Whether the file of text reads back whole.
bool readsWhole(const std::string& path, const std::string& text) {
    const LineList list = LineList::read(path);
    const auto lines = allLines(list);
    std::string back;
    for (const auto& line : lines) {
        back += line;
        back += '\n';
    }
    if (!text.ends_with('\n')) {
        back.pop_back();
    }
    return back == text;
}

struct KeptCase {
    const char* name;
    // Runs in a process without MADV_POPULATE_WRITE; true when every byte was kept.
    std::function<bool(const std::filesystem::path&)> keeps;
};

void PrintTo(const KeptCase& row, std::ostream* os) {
    *os << row.name;
}

class WithoutPopulateWrite : public TempDir, public testing::WithParamInterface<KeptCase> {};

TEST_P(WithoutPopulateWrite, EveryByteIsKept) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            refusePopulateWrite();
            std::_Exit(GetParam().keeps(dir_) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

std::string written(const std::filesystem::path& dir, const std::string& text) {
    std::string path = (dir / "text.txt").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WithoutPopulateWrite,
    testing::Values(
        // A read that came back short leaves the next read's start inside a page, whose first
        // bytes are already read.
        KeptCase{"AfterAShortReadInsideAPage",
                 [](const std::filesystem::path&) {
                     ByteBuffer buffer(std::size_t{64} * 1024);
                     std::fill_n(buffer.data(), 5000, 'x');
                     buffer.populate(5000, buffer.size());
                     return std::all_of(buffer.data(), buffer.data() + 5000,
                                        [](char c) { return c == 'x'; });
                 }},
        // Bytes that may be read must not be written, not even with their own value: here
        // a write would end the process.
        KeptCase{"NoPageIsWritten",
                 [](const std::filesystem::path&) {
                     ByteBuffer buffer(std::size_t{64} * 1024);
                     std::fill_n(buffer.data(), buffer.size(), 'x');
                     if (mprotect(buffer.data(), buffer.size(), PROT_READ) != 0) {
                         return false;
                     }
                     buffer.populate(100, buffer.size());
                     return mprotect(buffer.data(), buffer.size(), PROT_READ | PROT_WRITE) == 0;
                 }},
        // Below four chunks the reader faults its memory in alone; from there a second thread
        // faults it in from the end down, until it meets what the reader has read.
        KeptCase{"ReaderAlone",
                 [](const std::filesystem::path& dir) {
                     const std::string text = linesOfSize(kReadChunk * 4 - 1);
                     return readsWhole(written(dir, text), text);
                 }},
        KeptCase{"ReaderAndSecondThread",
                 [](const std::filesystem::path& dir) {
                     const std::string text = linesOfSize(kReadChunk * 5 + 12345);
                     return readsWhole(written(dir, text), text);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
