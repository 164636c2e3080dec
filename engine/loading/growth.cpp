#include "growth.h"

#include "detection.h"
#include "failure.h"
#include "splitter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace qirt {

namespace {

// Indexes bytes [from, to) of the file open on fd into starts, from copies read into scratch
// (kIndexScratch + 1 bytes) after last, the byte before them, which it moves on. A scan of a
// mapping itself waits on its page faults; copies into a buffer that stays in the cache come as
// fast as the kernel copies. end: where the text split so far ends. With memory, the second half's
// share is published and checked at each read.
IndexPiece indexByReading(int fd, std::uint64_t from, std::uint64_t to, LineIndex& starts,
                          std::int64_t maxLines, char* scratch, char& last, std::uint64_t& end,
                          const std::atomic<bool>* stop = nullptr, IndexMemory* memory = nullptr) {
    for (std::uint64_t at = from; at < to;) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return IndexPiece::stopped;
        }
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kIndexScratch, to - at));
        const ssize_t n = readSomeAt(fd, scratch + 1, want, at);
        if (n <= 0) {
            return IndexPiece::failed; // shorter than when it was leased: not the file that shows
        }
        // The byte before them goes first, so that a CR LF split between two reads is seen.
        scratch[0] = last;
        Splitter splitter(scratch, starts, maxLines, at - 1);
        const bool goesOn = splitter.split(1, static_cast<std::uint64_t>(n) + 1);
        end = splitter.end();
        if (splitter.tooManyLines()) {
            return IndexPiece::failed;
        }
        if (memory != nullptr && !memory->holds(memory->second, starts.memory())) {
            return IndexPiece::failed;
        }
        if (!goesOn) {
            return IndexPiece::ended;
        }
        last = scratch[n];
        at += static_cast<std::uint64_t>(n);
    }
    return IndexPiece::on;
}

} // namespace

std::uint64_t LineList::memoryForIndex() {
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    std::uint64_t kib = 0;
    while (meminfo >> name >> kib) {
        if (name == "MemAvailable:") {
            return kib * 1024 / 2;
        }
        meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return UINT64_MAX; // not told: the index stops only where memory runs out
}

void LineList::beginGrowth(FileDescriptor fd, std::uint64_t size, const std::string& path,
                           std::int64_t maxLines, std::uint64_t step, std::uint64_t indexMemory) {
    growth_ = std::make_unique<Growth>();
    Growth& growth = *growth_;
    growth.size = size;
    growth.step = std::max<std::uint64_t>(step, 1);
    growth.maxLines = maxLines;
    growth.memory.limit = indexMemory != 0 ? indexMemory : memoryForIndex();
    if (mapsFile()) {
        growth.got = size;
        growth.scratch = std::make_unique<char[]>(kIndexScratch + 1);
        posix_fadvise(bytes_.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    } else {
        posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        growth.file = std::move(fd);
        growth.readsFile = true;
    }
    whole_ = false;
    starts_.reserveForReaders();
    starts_.push(0);
    // The first line shows at once, in the encoding that the first MiB tells: as much of it as
    // that MiB holds where it is longer, so that a file of one line without an end is not
    // scanned here, on the window's thread and under the lease, to find it.
    while (indexMore() && growth.split < kEncodingSample) {
    }
    if (takeIndexed() == Index::stopped) {
        throw Failure::cannotOpen(path, "its first lines could not be indexed");
    }
    if (mapsFile() && !whole_) {
        startSecondHalf();
    }
    const std::uint64_t known = whole_ ? textEnd_ : growth.split;
    encoding_ = detectEncoding(std::string_view(bytes_.data(), static_cast<std::size_t>(known)));
    detected_ = encoding_;
}

bool LineList::indexMore() noexcept {
    if (growth_ == nullptr || growth_->state.load(std::memory_order_relaxed) != Index::growing) {
        return false;
    }
    Growth& growth = *growth_;
    // Up to the second half, where it is indexed on a thread of its own.
    const std::uint64_t limit = mapsFile() ? std::min(growth.size, secondHalfFrom()) : growth.size;
    const std::uint64_t to = growth.split + std::min(growth.step, limit - growth.split);
    try {
        if (growth.readsFile && !readUpTo(to)) {
            return stopIndex();
        }
        // Less than asked for: a file read as it is indexed ended early.
        const std::uint64_t upTo = std::min(to, growth.got);
        std::uint64_t end = upTo;
        const Step step = mapsFile() ? indexStepByReading(growth.split, upTo, end)
                                     : indexStep(growth.split, upTo, end);
        if (step == Step::failed || !growth.memory.holds(growth.memory.first, starts_.memory())) {
            return stopIndex();
        }
        if (step == Step::ended || upTo == growth.size || upTo < to) {
            endIndex(end);
            return false;
        }
        growth.split = upTo;
    } catch (const std::bad_alloc&) {
        // No memory for more of the index: it stops here, and the lines are not the file's.
        return stopIndex();
    }
    // The last start may still move on: a CR at the very end may be half of a CR LF.
    const std::uint64_t last = starts_.back();
    const bool open = last == growth.split && last > 0 && bytes_.data()[last - 1] == '\r';
    growth.indexedTo.store(growth.split, std::memory_order_relaxed);
    growth.ready.store(starts_.size() - (open ? 2 : 1), std::memory_order_release);
    return true;
}

LineList::Step LineList::indexStep(std::uint64_t from, std::uint64_t to, std::uint64_t& end) {
    Splitter splitter(bytes_.data(), starts_, growth_->maxLines);
    const bool goesOn = splitter.split(from, to);
    end = splitter.end();
    // A page lost meanwhile was split as zeros: the file changed under the index.
    if (splitter.tooManyLines() || !intact()) {
        return Step::failed;
    }
    return goesOn ? Step::on : Step::ended;
}

LineList::Step LineList::indexStepByReading(std::uint64_t from, std::uint64_t to,
                                            std::uint64_t& end) {
    Growth& growth = *growth_;
    switch (indexByReading(bytes_.fd(), from, to, starts_, growth.maxLines, growth.scratch.get(),
                           growth.last, end)) {
    case IndexPiece::on:
        return to == secondHalfFrom() ? joinSecondHalf(end) : Step::on;
    case IndexPiece::ended:
        return Step::ended;
    case IndexPiece::failed:
    case IndexPiece::stopped:
        break;
    }
    return Step::failed;
}

std::uint64_t LineList::secondHalfFrom() const noexcept {
    const SecondHalf* half = growth_->secondHalf.get();
    return half != nullptr ? half->from : UINT64_MAX;
}

void LineList::startSecondHalf() {
    Growth& growth = *growth_;
    // The second half starts at a line's start, so that neither half sees half a CR LF.
    std::string around(std::size_t{64} << 10, '\0');
    const std::uint64_t middle = growth.size / 2;
    const ssize_t got = readSomeAt(bytes_.fd(), around.data(), around.size(), middle);
    const void* lf =
        got > 0 ? std::memchr(around.data(), '\n', static_cast<std::size_t>(got)) : nullptr;
    if (lf == nullptr || std::thread::hardware_concurrency() < 2) {
        return; // a line longer than the look, or one core: the first half's index goes on
    }
    const std::uint64_t from =
        middle + static_cast<std::uint64_t>(static_cast<const char*>(lf) - around.data()) + 1;
    if (from <= growth.split || from >= growth.size) {
        return;
    }
    auto half = std::make_unique<SecondHalf>(growth.interrupted, growth.memory);
    half->from = from;
    SecondHalf* h = half.get();
    try {
        half->thread =
            std::thread([h, fd = bytes_.fd(), to = growth.size, maxLines = growth.maxLines] {
                h->end = to;
                try {
                    auto scratch = std::make_unique<char[]>(kIndexScratch + 1);
                    char last = '\n'; // the byte before the second half ends a line
                    h->result = indexByReading(fd, h->from, to, h->starts, maxLines, scratch.get(),
                                               last, h->end, &h->stopping, &h->memory);
                } catch (const std::bad_alloc&) {
                    h->result = IndexPiece::failed;
                }
            });
    } catch (const std::system_error&) {
        return; // no thread to be had: the first half's index goes on alone
    }
    growth.secondHalf = std::move(half);
}

LineList::Step LineList::joinSecondHalf(std::uint64_t& end) {
    Growth& growth = *growth_;
    std::unique_ptr<SecondHalf> half = std::move(growth.secondHalf);
    half->thread.join();
    // Its index is let go of, or counted with the first half's at the next step.
    growth.memory.second.store(0, std::memory_order_relaxed);
    switch (half->result) {
    case IndexPiece::stopped:
        return Step::on; // stopped: the first half's index goes on alone
    case IndexPiece::failed:
        return Step::failed;
    case IndexPiece::on:
    case IndexPiece::ended:
        break;
    }
    starts_.append(std::move(half->starts));
    if (starts_.size() > growth.maxLines + 1) {
        return Step::failed;
    }
    end = half->end;
    return Step::ended;
}

void LineList::interruptIndex() noexcept {
    if (growth_ != nullptr) {
        growth_->interrupted = true;
    }
}

void LineList::stopSecondHalf() noexcept {
    if (growth_ != nullptr && growth_->secondHalf != nullptr) {
        growth_->secondHalf->stop();
    }
}

void LineList::letFileGo() noexcept {
    // The second half reads the file: it stops first, and the first half's index goes on
    // over the copy.
    stopSecondHalf();
    bytes_.letFileGo();
}

bool LineList::readUpTo(std::uint64_t to) noexcept {
    Growth& growth = *growth_;
    bytes_.buffer().populate(static_cast<std::size_t>(growth.got), static_cast<std::size_t>(to));
    while (growth.got < to) {
        const ssize_t n = readSome(growth.file.get(), bytes_.data() + growth.got,
                                   static_cast<std::size_t>(to - growth.got));
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            growth.size = growth.got; // cut short since its size was taken
            break;
        }
        growth.got += static_cast<std::uint64_t>(n);
    }
    return true;
}

void LineList::endIndex(std::uint64_t end) noexcept {
    Growth& growth = *growth_;
    growth.secondHalf.reset(); // a NUL in the first half ends the text there
    // The text ends here once the reader takes the index whole: the start that a line end at
    // the very end leaves is let go of then, since the reader may still read it as the end of
    // the last line it counts.
    growth.textEnd = end;
    const bool emptyLast = starts_.size() != 0 && starts_.back() == end;
    const auto lines = starts_.size() - (emptyLast ? 1 : 0);
    growth.file.reset();
    growth.state.store(lines > growth.maxLines ? Index::stopped : Index::whole,
                       std::memory_order_release);
}

bool LineList::stopIndex() noexcept {
    growth_->interrupted = true; // the second half's index is of no use now: it stops growing
    growth_->file.reset();
    growth_->state.store(Index::stopped, std::memory_order_release);
    return false;
}

LineList::Index LineList::takeIndexed() noexcept {
    if (whole_) {
        return Index::whole;
    }
    const Index state = growth_->state.load(std::memory_order_acquire);
    if (state == Index::whole) {
        endTextAt(growth_->textEnd);
        count_ = starts_.size();
        whole_ = true;
    } else {
        count_ = growth_->ready.load(std::memory_order_acquire);
        // The first line, its end not found yet, shows as far as it is indexed.
        openFirstEnd_ = count_ == 0 ? growth_->indexedTo.load(std::memory_order_relaxed) : 0;
        if (openFirstEnd_ > 0) {
            count_ = 1;
        }
    }
    return state;
}

} // namespace qirt
