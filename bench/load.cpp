// Loads each file named as a drop does, in a fresh process, and prints how long the load took
// and how many lines it found: the engine's part of a drop, for comparing with `wc -l`.
// Usage: load [--copy] FILE...   ->   one line a file: seconds, lines, path
// A drop maps a large file under a lease, as here; --copy times the copy that is taken where a
// file cannot be leased.
#include "linelist.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    const bool copy = argc > 1 && std::strcmp(argv[1], "--copy") == 0;
    // As the window does: the lease signal waits, blocked, to be read.
    const int leaseSignal = SIGRTMIN;
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, leaseSignal);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    for (int i = copy ? 2 : 1; i < argc; ++i) {
        try {
            const auto start = std::chrono::steady_clock::now();
            const qirt::LineList lines =
                copy ? qirt::LineList::read(argv[i]) : qirt::LineList::map(argv[i], leaseSignal);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            std::printf("%.4f\t%lld\t%s%s\n", took.count(), static_cast<long long>(lines.count()),
                        argv[i], lines.mapsFile() ? "" : " (copied)");
        } catch (const std::exception& e) {
            std::printf("-\t-\t%s: %s\n", argv[i], e.what());
        }
    }
    return 0;
}
