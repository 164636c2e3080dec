#include "lineindex.h"

#include <iterator>

namespace qirt {

void LineIndex::Run::grow() {
    blocks.emplace_back(static_cast<std::size_t>(kBlockSize) * sizeof(std::uint64_t));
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
