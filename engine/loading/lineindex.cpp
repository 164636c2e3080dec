/*
 * Grows and edits the line-start index: a push that leaves the inline fast path opens a block or
 * widens one, then aims the cursor (next_, end_, first_) at the last narrow block's free slots.
 * Any change that may move the last start either re-aims the cursor or clears it. Whole runs of
 * another index join at the end, and memory counts every block kept, including those kept after
 * popBack.
 */
#include "lineindex.h"

namespace qirt {

LineIndex::Block::Block(std::uint64_t first)
    : first_(first), narrow_(static_cast<std::size_t>(kBlockSize) * sizeof(std::uint32_t)) {}

void LineIndex::Block::restart(std::uint64_t first) {
    first_ = first;
    // A reused block drops its wide buffer so that its starts go back to 4-byte distances from the
    // new first.
    if (wide()) {
        wide_ = ByteBuffer();
        isWide_.store(false, std::memory_order_relaxed);
    }
}

void LineIndex::Block::widen(std::int64_t count) {
    ByteBuffer widened(static_cast<std::size_t>(kBlockSize) * sizeof(std::uint64_t));
    auto* to = reinterpret_cast<std::uint64_t*>(widened.data());
    // Only the slots before the one being set are copied: widening at slot 5 copies 0 to 4, and
    // set then writes slot 5 wide.
    for (std::int64_t s = 0; s < count; ++s) {
        to[s] = at(s);
    }
    wide_ = std::move(widened);
    isWide_.store(true, std::memory_order_release);
}

void LineIndex::Run::startBlock(std::uint64_t first) {
    // Example: a count of 262144 (2^18) picks block 1, the second.
    const auto block = static_cast<std::size_t>(count() >> kBlockBits);
    if (block < blocks.size()) {
        blocks[block].restart(first); // a block kept after popBack()
    } else {
        blocks.emplace_back(first);
    }
}

void LineIndex::pushAnew(std::uint64_t start) {
    if (runs_.empty()) {
        runs_.emplace_back();
    }
    Run& run = runs_.back();
    const std::int64_t held = run.count();
    const std::int64_t slot = held & kBlockMask;
    // Slot 0 means the run's count is a multiple of 2^18, so this start opens a block as its
    // first.
    if (slot == 0) {
        run.startBlock(start);
    }
    run.blocks[static_cast<std::size_t>(held >> kBlockBits)].set(slot, start);
    run.setCount(held + 1);
    ++size_;
    aimAtLastBlock();
}

void LineIndex::setBackAnew(std::uint64_t start) {
    Run& run = runs_.back();
    const std::int64_t i = run.count() - 1;
    run.blocks[static_cast<std::size_t>(i >> kBlockBits)].set(i & kBlockMask, start);
    aimAtLastBlock();
}

void LineIndex::aimAtLastBlock() noexcept {
    Run& run = runs_.back();
    const std::int64_t held = run.count();
    Block& block = run.blocks[static_cast<std::size_t>((held - 1) >> kBlockBits)];
    // A wide block has no narrow slots, so each push into it takes this slow path.
    if (block.wide()) {
        forgetAim();
        return;
    }
    // Example: with 5 starts held, next_ points at slot 5.
    const std::int64_t used = ((held - 1) & kBlockMask) + 1;
    next_ = block.narrow() + used;
    end_ = block.narrow() + kBlockSize;
    first_ = block.first();
}

std::uint64_t LineIndex::memory() const noexcept {
    constexpr auto kNarrow = static_cast<std::uint64_t>(kBlockSize) * sizeof(std::uint32_t);
    constexpr auto kWide = static_cast<std::uint64_t>(kBlockSize) * sizeof(std::uint64_t);
    std::uint64_t bytes = 0;
    for (const Run& run : runs_) {
        for (const Block& block : run.blocks) {
            // A widened block keeps its narrow buffer, so it counts both.
            bytes += kNarrow + (block.wide() ? kWide : 0);
        }
    }
    return bytes;
}

void LineIndex::reserveForReaders() {
    // Every start fits in the blocks of one run, and an index built apart joins as one more.
    constexpr std::int64_t kMostLines = (std::int64_t{1} << 31) + 2;
    constexpr auto kMostBlocks = static_cast<std::size_t>((kMostLines >> kBlockBits) + 1);
    // Reserving here keeps later pushes and appends from moving what readers read.
    runs_.reserve(runs_.size() + 2);
    if (runs_.empty()) {
        runs_.emplace_back();
    }
    runs_.back().blocks.reserve(kMostBlocks);
}

void LineIndex::popBack() noexcept {
    forgetAim();
    // Runs emptied by earlier pops are dropped, so that the last start lies in the last run.
    while (runs_.back().count() == 0) {
        runs_.pop_back();
    }
    runs_.back().setCount(runs_.back().count() - 1);
    --size_;
}

void LineIndex::append(LineIndex&& tail) {
    forgetAim();
    size_ += tail.size_;
    for (Run& run : tail.runs_) {
        runs_.emplace_back(std::move(run));
    }
    tail.runs_.clear();
    tail.size_ = 0;
}

} // namespace qirt
