#pragma once

#include "bytebuffer.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>

namespace qirt {

// How much of a copied file is read at once, and split while it is still in cache.
inline constexpr std::size_t kReadChunk = std::size_t{8} << 20;

// Faults in fresh memory for a large buffer on two threads at once, which the reads into it
// then take no faults on: in a virtual machine, faulting memory in costs more than reading
// and splitting the bytes. A second thread faults the buffer in from its end down; the reader
// faults in each chunk just before reading into it, unless the second thread already has.
class Prefault {
public:
    explicit Prefault(ByteBuffer& buffer) : buffer_(buffer), low_(buffer.size()) {
        if (buffer.size() >= kReadChunk * 4) {
            try {
                thread_ = std::thread([this] { fromTheEnd(); });
            } catch (const std::system_error&) {
                // No thread to be had: the reader faults in each chunk itself.
            }
        }
    }
    Prefault(const Prefault&) = delete;
    Prefault& operator=(const Prefault&) = delete;
    ~Prefault() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // Faults in [from, to) of the buffer where the other thread has not.
    void before(std::size_t from, std::size_t to) noexcept {
        buffer_.populate(from, std::min(to, low_.load()));
    }

private:
    void fromTheEnd() noexcept {
        constexpr std::size_t kStep = std::size_t{16} << 20;
        std::size_t low = buffer_.size();
        while (low > 0 && !stop_) {
            const std::size_t from = low > kStep ? low - kStep : 0;
            buffer_.populate(from, low);
            low = from;
            low_ = low;
        }
    }

    ByteBuffer& buffer_;
    std::atomic<std::size_t> low_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

} // namespace qirt
