#pragma once

#include "engineutil.h"
#include "linelist.h"
#include "lostpages.h"
#include "reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Another program that changes the file, run in a child process, as a user's tools are.
inline pid_t runElsewhere(void (*change)(const char* path), const std::string& path) {
    const pid_t other = fork();
    if (other == 0) {
        change(path.c_str());
        _exit(0);
    }
    return other;
}

inline bool endedWell(pid_t other) {
    int status = 0;
    return waitpid(other, &status, 0) == other && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the window does when a program waits for the file, on one thread: the lines copied,
// then the file let go.
inline void letFileGoIfWanted(qirt::Reader& reader) {
    if (reader.lines().fileWanted()) {
        const std::atomic<bool> never{false};
        reader.letFileGo(reader.sharedLines()->copyOwnBytes(never));
    }
}

// The address space that this process takes now, in bytes.
inline std::size_t addressSpaceInUse() {
    std::FILE* status = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    (void)!std::fscanf(status, "%lu", &pages);
    std::fclose(status);
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Limits the process's address space to bytes, as prlimit --as does: for a child process.
inline void limitAddressSpaceTo(std::size_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_AS, &limit);
}

// The piece repeated until the text holds at least atLeast bytes.
inline std::string repeated(const std::string& piece, std::size_t atLeast) {
    std::string out;
    while (out.size() < atLeast) {
        out += piece;
    }
    return out;
}

// Files in a fresh folder, loaded as the window loads them: mapped under a lease whose break
// comes as a blocked signal. The folder's file system must keep leases, or the tests skip.
class MappedFile : public TempDir {
protected:
    void SetUp() override {
        TempDir::SetUp();
        signal_ = SIGRTMIN;
        sigemptyset(&set_);
        sigaddset(&set_, signal_);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &set_, nullptr), 0);
        if (!leasable()) {
            GTEST_SKIP() << dir_ << " keeps no leases";
        }
        ASSERT_TRUE(qirt::LostPages::install());
    }
    void TearDown() override {
        const timespec none{};
        while (sigtimedwait(&set_, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_UNBLOCK, &set_, nullptr);
        TempDir::TearDown();
    }

    qirt::LineList map(const std::string& path,
                       std::int64_t maxLines = qirt::LineList::kMaxLines) const {
        return qirt::LineList::map(path, signal_, maxLines);
    }
    // Waits for the signal that a program waits for a leased file; false after 10 s.
    bool breakSignalled() const {
        const timespec tenSeconds{10, 0};
        return sigtimedwait(&set_, nullptr, &tenSeconds) == signal_;
    }

    int signal_ = 0;
    sigset_t set_{};

private:
    bool leasable() {
        const int fd = open(write("probe", "x").c_str(), O_RDONLY);
        const bool ok = fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
        close(fd);
        return ok;
    }
};
