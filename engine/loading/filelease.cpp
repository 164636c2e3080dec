#include "filelease.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
    struct statfs fs = {};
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

// A file of another user is copied: its owner's programs are never held up by this one, also
// when it runs with the right to lease any file.
bool ownFile(int fd) {
    struct stat st = {};
    return fstat(fd, &st) == 0 && st.st_uid == geteuid();
}

} // namespace

FileLease FileLease::take(FileDescriptor& file, int signal) {
    FileLease lease;
    const int raw = file.get();
    if (signal <= 0 || !changesOnlyHere(raw) || !ownFile(raw) ||
        fcntl(raw, F_SETSIG, signal) != 0 || fcntl(raw, F_SETLEASE, F_RDLCK) != 0) {
        return lease;
    }
    // The kernel sends the notice to the thread that took the lease unless told otherwise, and
    // a load's thread ends with the load.
    const f_owner_ex process{F_OWNER_PID, getpid()};
    if (fcntl(raw, F_SETOWN_EX, &process) != 0) {
        fcntl(raw, F_SETLEASE, F_UNLCK);
        return lease;
    }
    lease.fd_ = std::move(file);
    return lease;
}

FileLease& FileLease::operator=(FileLease&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::move(other.fd_);
    }
    return *this;
}

FileLease::~FileLease() {
    release();
}

bool FileLease::wanted() const noexcept {
    // While a break is under way the lease reads as what it must become: none.
    return held() && fcntl(fd_.get(), F_GETLEASE) != F_RDLCK;
}

bool FileLease::stands() const noexcept {
    if (!held()) {
        return false;
    }
    // The kernel lists the locks and leases held through a descriptor with it.
    char name[48];
    std::snprintf(name, sizeof name, "/proc/self/fdinfo/%d", fd_.get());
    std::FILE* info = std::fopen(name, "re");
    if (info == nullptr) {
        return false;
    }
    bool lease = false;
    char line[256];
    while (!lease && std::fgets(line, sizeof line, info) != nullptr) {
        lease = std::strncmp(line, "lock:", 5) == 0 && std::strstr(line, " LEASE ") != nullptr;
    }
    std::fclose(info);
    return lease;
}

void FileLease::release() noexcept {
    if (fd_.valid()) {
        fcntl(fd_.get(), F_SETLEASE, F_UNLCK);
        fd_.reset();
    }
}

} // namespace qirt
