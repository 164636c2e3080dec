#pragma once

#include <cstddef>

namespace qirt {

// A zero-filled block of bytes taken straight from the kernel: it costs only the pages that
// are touched, and it can be faulted in ahead of its use. Move-only.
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

    // Backs bytes [from, to) with memory now, so that writing them later takes no page faults.
    void populate(std::size_t from, std::size_t to) noexcept;

    char* data() noexcept { return data_; }
    const char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

private:
    void release() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace qirt
