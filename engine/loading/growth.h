#pragma once

#include "filedescriptor.h"
#include "lineindex.h"
#include "linelist.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

// What the growing index of a large file shares between its steps and its two halves: for the
// list's own files only.

namespace qirt {

// The buffer that a mapped file's bytes are read into to be indexed: small enough to stay in
// the cache, large enough that a read costs little beside its copy.
constexpr std::size_t kIndexScratch = std::size_t{256} << 10;

// How a piece of the index ended: the text goes on, ended (at its end or a NUL), the index
// stops short, or it was told to stop.
enum class IndexPiece { on, ended, failed, stopped };

// The memory of a growing index against one limit, its two halves together: each half
// publishes its own share from its own thread, so that neither outgrows the limit unseen while
// the other runs.
struct IndexMemory {
    std::uint64_t limit = 0;
    std::atomic<std::uint64_t> first = 0;
    std::atomic<std::uint64_t> second = 0;

    // Publishes a half's share; false when both halves together are over the limit.
    bool holds(std::atomic<std::uint64_t>& share, std::uint64_t bytes) const noexcept {
        share.store(bytes, std::memory_order_relaxed);
        return first.load(std::memory_order_relaxed) + second.load(std::memory_order_relaxed) <=
               limit;
    }
};

// The second half of a mapped file, from its first line start on, indexed on a thread of its
// own while the first half's index grows; it joins that index when it reaches the second half.
struct SecondHalf {
    SecondHalf(std::atomic<bool>& stop, IndexMemory& budget) : stopping(stop), memory(budget) {}
    SecondHalf(const SecondHalf&) = delete;
    SecondHalf& operator=(const SecondHalf&) = delete;
    ~SecondHalf() { stop(); }

    // Stops the thread and waits for it: it reads the file no more.
    void stop() noexcept {
        stopping = true;
        if (thread.joinable()) {
            thread.join();
        }
    }

    std::uint64_t from = 0;
    LineIndex starts;
    std::thread thread;
    // The list's, so that it can be told to stop from any thread.
    std::atomic<bool>& stopping;
    // The list's, which this half's index shares with the first half's.
    IndexMemory& memory;
    // Written by the thread, read once it is joined.
    IndexPiece result = IndexPiece::on;
    std::uint64_t end = 0;
};

// What a list needs while its index grows on another thread. The thread that indexes writes
// the index and everything here; ready and state publish what it wrote to the thread that
// reads the lines.
struct LineList::Growth {
    // The file, read as the index grows when it is not mapped; closed once the index ends.
    FileDescriptor file;
    // The bytes that the text may have, the bytes in memory, the bytes indexed.
    std::uint64_t size = 0;
    std::uint64_t got = 0;
    std::uint64_t split = 0;
    std::uint64_t step = 0;
    std::int64_t maxLines = 0;
    // Before secondHalf, which refers to it.
    IndexMemory memory;
    // Whether the bytes are read into memory as they are indexed, rather than mapped.
    bool readsFile = false;
    // Where a mapped file's bytes are read to be indexed, after the byte before them.
    std::unique_ptr<char[]> scratch;
    char last = '\0';
    // Tells the second half to stop; set from any thread.
    std::atomic<bool> interrupted = false;
    std::unique_ptr<SecondHalf> secondHalf;
    // The lines whose end is known: the ones that count() may count.
    std::atomic<std::int64_t> ready = 0;
    // The bytes indexed, as published with ready: the first line runs at least this far.
    std::atomic<std::uint64_t> indexedTo = 0;
    std::atomic<Index> state = Index::growing;
    // Where the text ends, once the index has ended whole.
    std::uint64_t textEnd = 0;
};

} // namespace qirt
