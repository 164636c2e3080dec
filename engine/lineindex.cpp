#include "lineindex.h"

#include <iterator>

namespace qirt {

LineIndex::Block::Block(std::uint64_t first)
    : first_(first), narrow_(static_cast<std::size_t>(kBlockSize) * sizeof(std::uint32_t)) {}

void LineIndex::Block::restart(std::uint64_t first) {
    first_ = first;
    if (wide_.size() != 0) {
        wide_ = ByteBuffer();
        narrow_ = ByteBuffer(static_cast<std::size_t>(kBlockSize) * sizeof(std::uint32_t));
    }
}

void LineIndex::Block::widen(std::int64_t count) {
    ByteBuffer wide(static_cast<std::size_t>(kBlockSize) * sizeof(std::uint64_t));
    auto* to = reinterpret_cast<std::uint64_t*>(wide.data());
    for (std::int64_t s = 0; s < count; ++s) {
        to[s] = at(s);
    }
    wide_ = std::move(wide);
    narrow_ = ByteBuffer();
}

void LineIndex::Run::startBlock(std::uint64_t first) {
    const auto block = static_cast<std::size_t>(size >> kBlockBits);
    if (block < blocks.size()) {
        blocks[block].restart(first); // a block kept after popBack()
    } else {
        blocks.emplace_back(first);
    }
}

void LineIndex::popBack() noexcept {
    while (runs_.back().size == 0) {
        runs_.pop_back();
    }
    --runs_.back().size;
    --size_;
}

void LineIndex::append(LineIndex&& tail) {
    size_ += tail.size_;
    runs_.insert(runs_.end(), std::make_move_iterator(tail.runs_.begin()),
                 std::make_move_iterator(tail.runs_.end()));
    tail.runs_.clear();
    tail.size_ = 0;
}

} // namespace qirt
