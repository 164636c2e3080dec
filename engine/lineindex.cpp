/*
 * Keeps the line index's storage: runs start a block every 2^18 pushes, blocks widen in place, and
 * whole runs join by move rather than copy.
 */
#include "lineindex.h"


namespace qirt {

LineIndex::Block::Block(std::uint64_t first)
    : first_(first), narrow_(static_cast<std::size_t>(kBlockSize) * sizeof(std::uint32_t)) {}

void LineIndex::Block::restart(std::uint64_t first) {
    first_ = first;
    if (wide()) {
        wide_ = ByteBuffer();
        isWide_.store(false, std::memory_order_relaxed);
    }
}

void LineIndex::Block::widen(std::int64_t count) {
    ByteBuffer wide(static_cast<std::size_t>(kBlockSize) * sizeof(std::uint64_t));
    auto* to = reinterpret_cast<std::uint64_t*>(wide.data());
    // wide_ is still empty here, so at() reads the narrow distances; it takes the wide buffer only
    // once all count slots are copied.
    for (std::int64_t s = 0; s < count; ++s) {
        to[s] = at(s);
    }
    wide_ = std::move(wide);
    isWide_.store(true, std::memory_order_release);
}

void LineIndex::Run::startBlock(std::uint64_t first) {
    // The block the next start goes in: with count 262144 it is block 1, reused if kept, else
    // appended.
    const auto block = static_cast<std::size_t>(count() >> kBlockBits);
    if (block < blocks.size()) {
        blocks[block].restart(first); // a block kept after popBack()
    } else {
        blocks.emplace_back(first);
    }
}

void LineIndex::reserveForReaders() {
    // Every start fits in the blocks of one run, and an index built apart joins as one more.
    constexpr std::int64_t kMostLines = (std::int64_t{1} << 31) + 2;
    constexpr auto kMostBlocks = static_cast<std::size_t>((kMostLines >> kBlockBits) + 1);
    runs_.reserve(runs_.size() + 2);
    if (runs_.empty()) {
        runs_.emplace_back();
    }
    runs_.back().blocks.reserve(kMostBlocks);
}

void LineIndex::popBack() noexcept {
    // Runs emptied by earlier pops are dropped first; at least one start must remain.
    while (runs_.back().count() == 0) {
        runs_.pop_back();
    }
    runs_.back().setCount(runs_.back().count() - 1);
    --size_;
}

void LineIndex::append(LineIndex&& tail) {
    size_ += tail.size_;
    for (Run& run : tail.runs_) {
        runs_.emplace_back(std::move(run));
    }
    tail.runs_.clear();
    tail.size_ = 0;
}

} // namespace qirt
