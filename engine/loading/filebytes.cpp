#include "filebytes.h"

#include <cstdint>
#include <sys/stat.h>

namespace qirt {

FileBytes FileBytes::mapped(FileLease lease, std::size_t size, std::string path) {
    FileBytes bytes;
    bytes.bytes_ = ByteBuffer::mapFile(lease.fd(), size);
    bytes.lease_ = std::move(lease);
    bytes.path_ = std::move(path);
    return bytes;
}

bool FileBytes::copyOwnBytes(const std::atomic<bool>& stop) noexcept {
    if (!lease_.held()) {
        return intact();
    }
    // The file may have been cut short behind the lease before anything read the lost pages.
    struct stat st = {};
    if (!lease_.stands() || fstat(lease_.fd(), &st) != 0 ||
        static_cast<std::uint64_t>(st.st_size) < static_cast<std::uint64_t>(bytes_.size())) {
        return false;
    }
    const bool copied = bytes_.copyInPlace(stop);
    // The lease still standing after the copy means that the waiting program waited all along.
    return copied && intact() && lease_.stands();
}

} // namespace qirt
