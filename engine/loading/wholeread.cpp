#include "linelist.h"

#include "conversion.h"
#include "failure.h"
#include "linereader.h"
#include "splitter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

// Reading a file whole: copied a chunk at a time and split while in cache, converted, or
// mapped and split on two threads.

namespace qirt {

namespace {

// Reads what is left of a file to its end. Returns false on a read error.
bool readToEnd(int fd, std::string& bytes) {
    constexpr std::size_t kStep = std::size_t{64} << 10;
    for (;;) {
        const std::size_t have = bytes.size();
        bytes.resize(have + kStep);
        const ssize_t n = readSome(fd, bytes.data() + have, kStep);
        bytes.resize(have + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n <= 0) {
            return n == 0;
        }
    }
}

} // namespace

LineList LineList::readConverted(int fd, const std::string& encoding, const std::string& path,
                                 std::int64_t maxLines) {
    try {
        std::string bytes;
        LineList list;
        if (!readToEnd(fd, bytes)) {
            throw Failure::cannotOpen(path, "read", errno);
        }
        if (!split(utf8Of(bytes, encoding), maxLines, list)) {
            throw Failure::cannotOpen(path, "more lines than the position slider counts");
        }
        list.convertedFrom_ = encoding;
        return list;
    } catch (const std::bad_alloc&) {
        throw Failure::cannotOpen(path, "no memory");
    }
}

LineList LineList::readBytes(int fd, std::uint64_t size, const std::string& path,
                             std::int64_t maxLines) {
    try {
        if (size == 0) {
            // Files under /proc report no size and still have content: read them to the end.
            std::string bytes;
            LineList list;
            if (!readToEnd(fd, bytes)) {
                throw Failure::cannotOpen(path, "read", errno);
            }
            if (!split(bytes, maxLines, list)) {
                throw Failure::cannotOpen(path, "more lines than the position slider counts");
            }
            return list;
        }
        return readSized(fd, size, path, maxLines);
    } catch (const std::bad_alloc&) {
        throw Failure::cannotOpen(path, "no memory");
    }
}

LineList LineList::mapLeased(FileLease lease, std::uint64_t size, const std::string& path,
                             std::int64_t maxLines) {
    LineList list;
    try {
        list.bytes_ = FileBytes::mapped(std::move(lease), static_cast<std::size_t>(size), path);
        // A page lost meanwhile was split as zeros: the file changed under the load.
        if (!list.splitMapped(maxLines)) {
            throw Failure::cannotOpen(path, "more lines than the position slider counts");
        }
        if (!list.intact()) {
            throw Failure::cannotOpen(path, "a page of the file was lost under the read");
        }
    } catch (const std::bad_alloc&) {
        throw Failure::cannotOpen(path, "no memory");
    }
    return list;
}

bool LineList::splitMapped(std::int64_t maxLines) {
    const char* base = bytes_.data();
    const std::uint64_t size = bytes_.size();
    starts_.push(0);
    Splitter head(base, starts_, maxLines);
    // The second half starts at a line's start, so neither half ever sees half a CR LF.
    const void* lf = size >= kTwoThreadsFrom && std::thread::hardware_concurrency() > 1
                         ? std::memchr(base + size / 2, '\n', size - size / 2)
                         : nullptr;
    if (lf == nullptr) {
        head.split(0, size);
        return !head.tooManyLines() && finish(head.end(), maxLines);
    }
    const auto middle = static_cast<std::uint64_t>(static_cast<const char*>(lf) - base) + 1;
    LineIndex tailStarts;
    Splitter tail(base, tailStarts, maxLines);
    // No memory for either half's index: the failure is carried to this thread, once both have
    // ended, and the load fails with it, rather than the program.
    std::exception_ptr tailFailed;
    std::thread second;
    try {
        second = std::thread([&] {
            try {
                tail.split(middle, size);
            } catch (...) {
                tailFailed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        tail.split(middle, size); // no thread to be had: one after the other
    }
    bool headWhole = false;
    std::exception_ptr headFailed;
    try {
        headWhole = head.split(0, middle);
    } catch (...) {
        headFailed = std::current_exception();
    }
    if (second.joinable()) {
        second.join();
    }
    for (const std::exception_ptr& failed : {headFailed, tailFailed}) {
        if (failed) {
            std::rethrow_exception(failed);
        }
    }
    if (head.tooManyLines() || (headWhole && tail.tooManyLines())) {
        return false;
    }
    if (!headWhole) {
        return finish(head.end(), maxLines); // a NUL in the first half ends the text there
    }
    starts_.append(std::move(tailStarts));
    return starts_.size() <= maxLines + 1 && finish(tail.end(), maxLines);
}

LineList LineList::readSized(int fd, std::uint64_t size, const std::string& path,
                             std::int64_t maxLines) {
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    LineReader reader(static_cast<std::size_t>(size), maxLines);
    std::uint64_t got = 0;
    // Read until the size taken at the start is reached or the file ends early: one
    // read() returns at most about 2 GiB, and the file may shrink meanwhile.
    while (got < size) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, size - got));
        reader.prepare(static_cast<std::size_t>(got), static_cast<std::size_t>(got) + want);
        const ssize_t n = readSome(fd, reader.data() + got, want);
        if (n < 0) {
            throw Failure::cannotOpen(path, "read", errno);
        }
        if (n == 0) {
            break;
        }
        const std::uint64_t from = got;
        got += static_cast<std::uint64_t>(n);
        if (!reader.split(from, got)) {
            break;
        }
    }
    LineList list;
    if (reader.tooManyLines()) {
        throw Failure::cannotOpen(path, "more lines than the position slider counts");
    }
    if (!reader.finish(list)) {
        throw Failure::cannotOpen(path, "more lines than the position slider counts");
    }
    return list;
}

} // namespace qirt
