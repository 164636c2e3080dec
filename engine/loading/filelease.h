#pragma once

#include "filedescriptor.h"

namespace qirt {

// A read lease on an open file, which owns the file's descriptor. While it is held, a program
// that opens the file for writing or truncates it waits, and the kernel sends the holder a
// signal, until the holder lets go or the system's lease-break time (45 s by default) runs out.
// Move-only.
class FileLease {
public:
    FileLease() = default;
    FileLease(FileLease&& other) noexcept = default;
    FileLease& operator=(FileLease&& other) noexcept;
    FileLease(const FileLease&) = delete;
    FileLease& operator=(const FileLease&) = delete;
    ~FileLease();

    // Leases the regular file open read-only on file, with signal as the notice that a program
    // waits for it, and takes the descriptor over. The notice goes to the process, whichever
    // thread takes the lease. An empty lease, with file left as it was, when the file cannot be
    // leased: it is open for writing, belongs to another user, or lies on a file system whose
    // files can change without a local open (network, FUSE and the like).
    static FileLease take(FileDescriptor& file, int signal);

    bool held() const noexcept { return fd_.valid(); }
    int fd() const noexcept { return fd_.get(); }
    // Whether a program waits for the lease to go.
    bool wanted() const noexcept;
    // Whether the lease is still there, held or under a break that waits for its holder. It is
    // gone once the system's lease-break time has run out: the waiting program has then gone
    // on, and may have changed the file.
    bool stands() const noexcept;
    // Lets the file go and closes it.
    void release() noexcept;

private:
    FileDescriptor fd_;
};

} // namespace qirt
