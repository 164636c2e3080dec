#pragma once

#include "linelist.h"
#include "prefault.h"
#include "splitter.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qirt {

// Builds a LineList from bytes that arrive a chunk at a time, splitting each chunk while it is
// still in cache.
class LineReader {
public:
    LineReader(std::size_t size, std::int64_t maxLines)
        : list_(FileBytes(ByteBuffer(size))),
          splitter_(list_.bytes_.data(), list_.starts_, maxLines), maxLines_(maxLines) {
        prefault_.emplace(list_.bytes_.buffer());
        if (size != 0) {
            list_.starts_.push(0);
        }
    }

    char* data() { return list_.bytes_.data(); }
    // Readies bytes [from, to) of the buffer for a read into them.
    void prepare(std::size_t from, std::size_t to) { prefault_->before(from, to); }
    // Splits bytes [from, to); returns false once a NUL has ended the text.
    bool split(std::uint64_t from, std::uint64_t to) { return splitter_.split(from, to); }
    bool tooManyLines() const { return splitter_.tooManyLines(); }

    // The list of the bytes split so far; false when it has more lines than allowed.
    bool finish(LineList& out) {
        prefault_.reset();
        if (!list_.finish(splitter_.end(), maxLines_)) {
            return false;
        }
        out = std::move(list_);
        return true;
    }

private:
    LineList list_;
    Splitter splitter_;
    std::optional<Prefault> prefault_;
    std::int64_t maxLines_;
};

} // namespace qirt
