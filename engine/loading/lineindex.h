#pragma once

#include "bytebuffer.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace qirt {

// The byte offset at which each line starts. Stored in blocks of 2^18 lines so that growing it
// never copies what is already there: a block keeps its starts as 4-byte distances from its
// first one, or, once a block spans 4 GiB or more, as 8-byte offsets. An index built apart, on
// another thread, joins on the end as a run of blocks of its own, again without a copy.
//
// Once reserveForReaders() was called, one thread may push while others read the starts that
// it pushed before it last published them (with a release that the readers acquire): nothing
// that they read moves or changes meanwhile.
class LineIndex {
public:
    LineIndex() = default;
    LineIndex(LineIndex&& other) noexcept
        : runs_(std::move(other.runs_)), size_(std::exchange(other.size_, 0)),
          next_(std::exchange(other.next_, nullptr)), end_(std::exchange(other.end_, nullptr)),
          first_(other.first_) {}
    LineIndex& operator=(LineIndex&& other) noexcept {
        runs_ = std::move(other.runs_);
        size_ = std::exchange(other.size_, 0);
        next_ = std::exchange(other.next_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
        first_ = other.first_;
        return *this;
    }
    LineIndex(const LineIndex&) = delete;
    LineIndex& operator=(const LineIndex&) = delete;
    ~LineIndex() = default;

    std::int64_t size() const noexcept { return size_; }
    // The memory that the index holds, in bytes.
    std::uint64_t memory() const noexcept;
    std::uint64_t operator[](std::int64_t i) const noexcept {
        const Run* run = runs_.data();
        while (i >= run->count()) {
            i -= run->count();
            ++run;
        }
        return run->blocks[static_cast<std::size_t>(i >> kBlockBits)].at(i & kBlockMask);
    }
    std::uint64_t back() const noexcept { return (*this)[size_ - 1]; }

    // Makes room ahead for every block that this index may come to hold, so that it can grow
    // while other threads read it. Costs address space only.
    void reserveForReaders();

    // Appends a start; starts come in ascending order.
    void push(std::uint64_t start) {
        // Most starts go on in the block of the last, within 4 GiB of its first: the split's
        // hot path, one store.
        if (next_ != end_ && start - first_ <= UINT32_MAX) {
            *next_++ = static_cast<std::uint32_t>(start - first_);
            Run& run = runs_.back();
            run.setCount(run.count() + 1);
            ++size_;
            return;
        }
        pushAnew(start);
    }
    // Moves the last start on; a CR LF pair ends one line, not two. The last run must hold it.
    void setBack(std::uint64_t start) {
        if (next_ != nullptr && start - first_ <= UINT32_MAX) {
            next_[-1] = static_cast<std::uint32_t>(start - first_);
            return;
        }
        setBackAnew(start);
    }
    void popBack() noexcept;
    // Appends the starts of tail after these.
    void append(LineIndex&& tail);

private:
    static constexpr int kBlockBits = 18;
    static constexpr std::int64_t kBlockSize = std::int64_t{1} << kBlockBits;
    static constexpr std::int64_t kBlockMask = kBlockSize - 1;

    class Block {
    public:
        explicit Block(std::uint64_t first);
        Block(Block&& other) noexcept
            : first_(other.first_), narrow_(std::move(other.narrow_)),
              wide_(std::move(other.wide_)), isWide_(other.wide()) {}
        Block& operator=(Block&&) = delete;
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        ~Block() = default;

        std::uint64_t at(std::int64_t slot) const noexcept {
            const auto s = static_cast<std::size_t>(slot);
            return wide() ? reinterpret_cast<const std::uint64_t*>(wide_.data())[s]
                          : first_ + reinterpret_cast<const std::uint32_t*>(narrow_.data())[s];
        }
        void set(std::int64_t slot, std::uint64_t start) {
            const auto s = static_cast<std::size_t>(slot);
            const std::uint64_t distance = start - first_;
            if (!wide() && distance <= UINT32_MAX) {
                reinterpret_cast<std::uint32_t*>(narrow_.data())[s] =
                    static_cast<std::uint32_t>(distance);
                return;
            }
            if (!wide()) {
                widen(slot);
            }
            reinterpret_cast<std::uint64_t*>(wide_.data())[s] = start;
        }
        bool wide() const noexcept { return isWide_.load(std::memory_order_acquire); }
        std::uint64_t first() const noexcept { return first_; }
        std::uint32_t* narrow() noexcept {
            return reinterpret_cast<std::uint32_t*>(narrow_.data());
        }
        // Starts the block afresh at first, as kept after a popBack().
        void restart(std::uint64_t first);

    private:
        // Turns the first count starts into 8-byte offsets. The 4-byte ones stay until the
        // block goes, for readers that took them before.
        void widen(std::int64_t count);

        std::uint64_t first_;
        ByteBuffer narrow_;
        ByteBuffer wide_;
        std::atomic<bool> isWide_ = false;
    };

    struct Run {
        Run() = default;
        Run(Run&& other) noexcept : blocks(std::move(other.blocks)), size(other.count()) {}
        Run& operator=(Run&&) = delete;
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        ~Run() = default;

        void startBlock(std::uint64_t first);
        // Relaxed: a reader asks only for starts published to it before.
        std::int64_t count() const noexcept { return size.load(std::memory_order_relaxed); }
        void setCount(std::int64_t n) noexcept { size.store(n, std::memory_order_relaxed); }

        std::vector<Block> blocks;
        std::atomic<std::int64_t> size = 0;
    };

    void pushAnew(std::uint64_t start);
    void setBackAnew(std::uint64_t start);
    // Where the next start goes while the last block is narrow, up to its end; none after
    // anything but a push or a setBack.
    void aimAtLastBlock() noexcept;
    void forgetAim() noexcept { next_ = end_ = nullptr; }

    std::vector<Run> runs_;
    std::int64_t size_ = 0;
    std::uint32_t* next_ = nullptr;
    std::uint32_t* end_ = nullptr;
    std::uint64_t first_ = 0;
};

} // namespace qirt
