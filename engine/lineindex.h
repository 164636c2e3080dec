#pragma once

#include "bytebuffer.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qirt {

// The byte offset at which each line starts, 8 bytes a line. Stored in fixed blocks of 2 MiB
// so that growing it never copies what is already there; an index built apart, on another
// thread, joins on the end as a run of blocks of its own, again without a copy.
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
        return run->at(i);
    }
    std::uint64_t back() const noexcept { return (*this)[size_ - 1]; }

    void push(std::uint64_t start) {
        if (runs_.empty()) {
            runs_.emplace_back();
        }
        Run& run = runs_.back();
        if ((run.size & kBlockMask) == 0 &&
            static_cast<std::size_t>(run.size >> kBlockBits) == run.blocks.size()) {
            run.grow();
        }
        run.slot(run.size) = start;
        ++run.size;
        ++size_;
    }
    // Moves the last start on; a CR LF pair ends one line, not two. The last run must hold it.
    void setBack(std::uint64_t start) noexcept {
        Run& run = runs_.back();
        run.slot(run.size - 1) = start;
    }
    void popBack() noexcept;
    // Appends the starts of tail after these.
    void append(LineIndex&& tail);

private:
    static constexpr int kBlockBits = 18;
    static constexpr std::int64_t kBlockSize = std::int64_t{1} << kBlockBits;
    static constexpr std::int64_t kBlockMask = kBlockSize - 1;

    struct Run {
        std::uint64_t& slot(std::int64_t i) noexcept {
            char* block = blocks[static_cast<std::size_t>(i >> kBlockBits)].data();
            return reinterpret_cast<std::uint64_t*>(block)[i & kBlockMask];
        }
        std::uint64_t at(std::int64_t i) const noexcept {
            const char* block = blocks[static_cast<std::size_t>(i >> kBlockBits)].data();
            return reinterpret_cast<const std::uint64_t*>(block)[i & kBlockMask];
        }
        void grow();

        std::vector<ByteBuffer> blocks;
        std::int64_t size = 0;
    };

    std::vector<Run> runs_;
    std::int64_t size_ = 0;
};

} // namespace qirt
