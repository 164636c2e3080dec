#include "filelease.h"

#include <array>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace qirt {
namespace {

// File systems on which every change to a file goes through this kernel, so that a lease
// hears of it. A network or FUSE file can change on the server without any local open.
bool changesOnlyHere(int fd) {
    constexpr std::array<long, 8> kLocal = {
        0xEF53,     // ext2, ext3, ext4
        0x58465342, // xfs
        0x9123683E, // btrfs
        0x01021994, // tmpfs
        0xF2F52010, // f2fs
        0xCA451A4E, // bcachefs
        0x3153464A, // jfs
        0x52654973, // reiserfs
    };
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0) {
        return false;
    }
    for (const long type : kLocal) {
        if (static_cast<long>(fs.f_type) == type) {
            return true;
        }
    }
    return false;
}

} // namespace

FileLease FileLease::take(int fd, int signal) {
    FileLease lease;
    if (signal > 0 && changesOnlyHere(fd) && fcntl(fd, F_SETSIG, signal) == 0 &&
        fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        lease.fd_ = fd;
    }
    return lease;
}

FileLease::FileLease(FileLease&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLease& FileLease::operator=(FileLease&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLease::~FileLease() {
    release();
}

bool FileLease::wanted() const noexcept {
    // While a break is under way the lease reads as what it must become: none.
    return held() && fcntl(fd_, F_GETLEASE) != F_RDLCK;
}

void FileLease::release() noexcept {
    if (fd_ >= 0) {
        fcntl(fd_, F_SETLEASE, F_UNLCK);
        close(fd_);
        fd_ = -1;
    }
}

} // namespace qirt
