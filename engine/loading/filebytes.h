#pragma once

#include "bytebuffer.h"
#include "filelease.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>

namespace qirt {

// The bytes of a file as loaded: a copy of their own, or the file itself mapped under a read
// lease, with the lease's whole life: whether a program waits to change the file, the copy
// that lets it go, and the pages that vanished under a read. Move-only.
class FileBytes {
public:
    FileBytes() = default;
    // Bytes of their own, of the file at path where it is known.
    explicit FileBytes(ByteBuffer copy, std::string path = {})
        : bytes_(std::move(copy)), path_(std::move(path)) {}
    // The first size bytes of the file under lease, mapped. Throws std::bad_alloc when they
    // cannot be mapped or watched (ByteBuffer::mapFile).
    static FileBytes mapped(FileLease lease, std::size_t size, std::string path);

    char* data() noexcept { return bytes_.data(); }
    const char* data() const noexcept { return bytes_.data(); }
    std::size_t size() const noexcept { return bytes_.size(); }
    // The buffer, for what fills a copy (ByteBuffer::populate, Prefault).
    ByteBuffer& buffer() noexcept { return bytes_; }

    // Whether the bytes are read from their file, mapped under a lease, rather than a copy.
    bool mapsFile() const noexcept { return lease_.held(); }
    // The leased file, open for reading; -1 for a copy.
    int fd() const noexcept { return lease_.fd(); }
    // Whether a program waits to write or truncate the file.
    bool fileWanted() const noexcept { return lease_.wanted(); }
    // Whether the bytes are still those of the load: false once a page of their file was lost
    // under a read.
    bool intact() const noexcept { return !bytes_.lost(); }
    // The path of the file, where it is known.
    const std::string& path() const noexcept { return path_; }

    // Gives mapped bytes memory of their own, with the same bytes at the same addresses. True
    // when they are still exactly those of the load; false when they may not be: a page was
    // lost, the file shrank, the lease ran out before the copy ended, or no memory could be
    // had, or stop was set before the copy ended. It only reads and copies bytes, so it may
    // run on another thread while nothing else reads them.
    bool copyOwnBytes(const std::atomic<bool>& stop) noexcept;
    // Lets the file go, so that a waiting program goes on.
    void letFileGo() noexcept { lease_.release(); }

private:
    // Declared before the bytes, so that the mapping is gone before the file is let go.
    FileLease lease_;
    ByteBuffer bytes_;
    std::string path_;
};

} // namespace qirt
