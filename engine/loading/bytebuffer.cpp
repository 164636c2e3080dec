#include "bytebuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace qirt {

ByteBuffer::ByteBuffer(std::size_t size) {
    if (size == 0) {
        return;
    }
    // Straight from the kernel, in small pages: a large buffer is faulted in at the rate the
    // memory can be had, and huge pages that must first be found whole can take far longer.
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<char*>(p);
    size_ = size;
}

ByteBuffer ByteBuffer::mapFile(int fd, std::size_t size) {
    ByteBuffer buffer;
    if (size == 0) {
        return buffer;
    }
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
        throw std::bad_alloc();
    }
    buffer.data_ = static_cast<char*>(p);
    buffer.size_ = size;
    buffer.mapsFile_ = true;
    buffer.watch_ = LostPages::Watch::over(buffer.data_, size);
    if (!buffer.watch_.active()) {
        throw std::bad_alloc(); // its buffer unmaps it
    }
    return buffer;
}

bool ByteBuffer::copyInPlace(const std::atomic<bool>& stop) noexcept {
    if (!mapsFile_) {
        return true;
    }
    mapsFile_ = false;
    void* own = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (own != MAP_FAILED && copyUnlessStopped(static_cast<char*>(own), stop)) {
        // Moving the copy's pages over the file's swaps the one for the other in one step.
        if (mprotect(own, size_, PROT_READ) == 0 &&
            mremap(own, size_, size_, MREMAP_MAYMOVE | MREMAP_FIXED, data_) != MAP_FAILED) {
            return true;
        }
    }
    if (own != MAP_FAILED) {
        munmap(own, size_);
    }
    release();
    return false;
}

bool ByteBuffer::copyUnlessStopped(char* to, const std::atomic<bool>& stop) const noexcept {
    // In steps small enough that a close or another file waits for one of them at most
    // (a few milliseconds), and large enough that the checks cost nothing.
    constexpr std::size_t kStep = std::size_t{16} << 20;
    for (std::size_t at = 0; at < size_; at += kStep) {
        if (stop.load(std::memory_order_relaxed)) {
            return false;
        }
        std::memcpy(to + at, data_ + at, std::min(kStep, size_ - at));
    }
    return true;
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapsFile_(std::exchange(other.mapsFile_, false)), watch_(std::move(other.watch_)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapsFile_ = std::exchange(other.mapsFile_, false);
        watch_ = std::move(other.watch_);
    }
    return *this;
}

ByteBuffer::~ByteBuffer() {
    release();
}

void ByteBuffer::populate(std::size_t from, std::size_t to) noexcept {
    constexpr std::size_t kPage = 4096;
    from = from / kPage * kPage;
    to = std::min(to, size_);
    if (data_ == nullptr || from >= to) {
        return;
    }
    // MADV_POPULATE_WRITE (Linux 5.14). Where it is missing, or a sandbox refuses it, the pages
    // are left to fault in as they are read into: touching them here would mean a write, and
    // the first page may hold bytes already read below from, which another thread may be
    // reading into at the same moment.
    constexpr int kPopulateWrite = 23;
    (void)madvise(data_ + from, to - from, kPopulateWrite);
}

void ByteBuffer::release() noexcept {
    if (data_ != nullptr) {
        // The watch ends before the range is unmapped: once unmapped, the range may be mapped
        // again by anyone, and a fault there is not this mapping's to turn into zeros.
        watch_ = LostPages::Watch();
        munmap(data_, size_);
        data_ = nullptr;
        size_ = 0;
        mapsFile_ = false;
    }
}

} // namespace qirt
