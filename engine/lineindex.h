#pragma once

#include "bytebuffer.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qirt {

// The byte offset at which each line starts. Stored in blocks of 2^18 lines so that growing it
// never copies what is already there: a block keeps its starts as 4-byte distances from its
// first one, or, once a block spans 4 GiB or more, as 8-byte offsets. An index built apart, on
// another thread, joins on the end as a run of blocks of its own, again without a copy.
class LineIndex {
public:
    LineIndex() = default;
    LineIndex(LineIndex&& other) noexcept
        : runs_(std::move(other.runs_)), size_(std::exchange(other.size_, 0)) {}
    LineIndex& operator=(LineIndex&& other) noexcept {
        runs_ = std::move(other.runs_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    LineIndex(const LineIndex&) = delete;
    LineIndex& operator=(const LineIndex&) = delete;
    ~LineIndex() = default;

    std::int64_t size() const noexcept { return size_; }
    std::uint64_t operator[](std::int64_t i) const noexcept {
        const Run* run = runs_.data();
        while (i >= run->size) {
            i -= run->size;
            ++run;
        }
        return run->blocks[static_cast<std::size_t>(i >> kBlockBits)].at(i & kBlockMask);
    }
    std::uint64_t back() const noexcept { return (*this)[size_ - 1]; }

    // Appends a start; starts come in ascending order.
    void push(std::uint64_t start) {
        if (runs_.empty()) {
            runs_.emplace_back();
        }
        Run& run = runs_.back();
        const std::int64_t slot = run.size & kBlockMask;
        if (slot == 0) {
            run.startBlock(start);
        }
        run.blocks[static_cast<std::size_t>(run.size >> kBlockBits)].set(slot, start);
        ++run.size;
        ++size_;
    }
    // Moves the last start on; a CR LF pair ends one line, not two. The last run must hold it.
    void setBack(std::uint64_t start) {
        Run& run = runs_.back();
        const std::int64_t i = run.size - 1;
        run.blocks[static_cast<std::size_t>(i >> kBlockBits)].set(i & kBlockMask, start);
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

        std::uint64_t at(std::int64_t slot) const noexcept {
            const auto s = static_cast<std::size_t>(slot);
            return wide_.size() != 0
                       ? reinterpret_cast<const std::uint64_t*>(wide_.data())[s]
                       : first_ + reinterpret_cast<const std::uint32_t*>(narrow_.data())[s];
        }
        void set(std::int64_t slot, std::uint64_t start) {
            const auto s = static_cast<std::size_t>(slot);
            const std::uint64_t distance = start - first_;
            if (wide_.size() == 0 && distance <= UINT32_MAX) {
                reinterpret_cast<std::uint32_t*>(narrow_.data())[s] =
                    static_cast<std::uint32_t>(distance);
                return;
            }
            if (wide_.size() == 0) {
                widen(slot);
            }
            reinterpret_cast<std::uint64_t*>(wide_.data())[s] = start;
        }
        // Starts the block afresh at first, as kept after a popBack().
        void restart(std::uint64_t first);

    private:
        // Turns the first count starts into 8-byte offsets.
        void widen(std::int64_t count);

        std::uint64_t first_;
        ByteBuffer narrow_;
        ByteBuffer wide_;
    };

    struct Run {
        void startBlock(std::uint64_t first);

        std::vector<Block> blocks;
        std::int64_t size = 0;
    };

    std::vector<Run> runs_;
    std::int64_t size_ = 0;
};

} // namespace qirt
