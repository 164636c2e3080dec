#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace qirt {

// Owns one open file descriptor (a file, a signalfd, an eventfd) and closes it once. Move-only.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    // Hands the descriptor to the caller, who closes it from then on.
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes it now.
    void reset() noexcept {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
};

// read(2) and pread(2) at offset at, tried again where a signal cuts them short before the
// first byte: what they return otherwise, errno set on -1.
inline ssize_t readSome(int fd, void* into, std::size_t size) noexcept {
    ssize_t n = 0;
    do {
        n = ::read(fd, into, size);
    } while (n < 0 && errno == EINTR);
    return n;
}
inline ssize_t readSomeAt(int fd, void* into, std::size_t size, std::uint64_t at) noexcept {
    ssize_t n = 0;
    do {
        n = ::pread(fd, into, size, static_cast<off_t>(at));
    } while (n < 0 && errno == EINTR);
    return n;
}

} // namespace qirt
