#pragma once

#include "lostpages.h"

#include <atomic>
#include <cstddef>

namespace qirt {

// A block of bytes taken straight from the kernel: zero-filled memory that costs only the pages
// that are touched and can be faulted in ahead of its use, or a read-only mapping of a file.
// Move-only.
class ByteBuffer {
public:
    ByteBuffer() = default;

    // Throws std::bad_alloc when the memory cannot be had.
    explicit ByteBuffer(std::size_t size);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    // The first size bytes of the file open on fd, read-only, without copying them. A page
    // that the file no longer holds reads as zeros, and lost() tells (LostPages, which must be
    // installed). Throws std::bad_alloc when it cannot be mapped or watched.
    static ByteBuffer mapFile(int fd, std::size_t size);
    // Whether the bytes are a file's mapping rather than memory of their own.
    bool mapsFile() const noexcept { return mapsFile_; }
    // Turns a file's mapping into memory of its own with the same bytes at the same addresses,
    // so that views into it stay valid. False when that memory cannot be had, or stop was set
    // before the copy ended: the bytes are then gone, and the buffer empty.
    bool copyInPlace(const std::atomic<bool>& stop) noexcept;
    // Whether a page of the file's mapping was lost: the bytes are then no longer the file's.
    bool lost() const noexcept { return watch_.lost(); }

    // Backs bytes [from, to) with memory now, so that writing them later takes no page faults.
    void populate(std::size_t from, std::size_t to) noexcept;

    char* data() noexcept { return data_; }
    const char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    void release() noexcept;
    // Copies the bytes to to; false when stop was set first.
    bool copyUnlessStopped(char* to, const std::atomic<bool>& stop) const noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapsFile_ = false;
    LostPages::Watch watch_;
};

} // namespace qirt
