// Loads each file named as a drop does, in a fresh process, and prints how long the load took
// and how many lines it found: the engine's part of a drop, for comparing with `wc -l`.
// Usage: load [--copy | --let-go] FILE...   ->   one line a file: seconds, lines, path
// A drop maps a large file under a lease, as here; --copy times the copy that is taken where a
// file cannot be leased; --let-go times, after the load, the copy that lets a writer go (this
// program plays the writer, with an open that does not wait).
#include "asadrop.h"
#include "linelist.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const bool copy = argc > 1 && std::strcmp(argv[1], "--copy") == 0;
    const bool letGo = argc > 1 && std::strcmp(argv[1], "--let-go") == 0;
    const int leaseSignal = readyToMapAsADrop();
    for (int i = copy || letGo ? 2 : 1; i < argc; ++i) {
        try {
            auto start = std::chrono::steady_clock::now();
            qirt::LineList lines =
                copy ? qirt::LineList::read(argv[i]) : qirt::LineList::map(argv[i], leaseSignal);
            double took = secondsSince(start);
            const char* how = lines.mapsFile() ? "" : " (copied)";
            if (letGo) {
                const int writer = open(argv[i], O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                start = std::chrono::steady_clock::now();
                const bool kept = lines.fileWanted() && lines.copyOwnBytes();
                lines.letFileGo();
                took = secondsSince(start);
                how = writer < 0 && kept ? " (let go)" : " (not leased)";
                if (writer >= 0) {
                    close(writer);
                }
            }
            std::printf("%.4f\t%lld\t%s%s\n", took, static_cast<long long>(lines.count()), argv[i],
                        how);
        } catch (const std::exception& e) {
            std::printf("-\t-\t%s: %s\n", argv[i], e.what());
        }
    }
    return 0;
}
