// Loads each file named as a drop does, in a fresh process, and prints how long its first lines
// took, how long the whole index took, and how many lines it found: the engine's part of a
// drop, for comparing with `wc -l`.
// Usage: load [--copy | --whole | --let-go] FILE...
//   ->   one line a file: seconds to the first lines, seconds to every line, lines, path
// A drop maps a large file under a lease, as here, and indexes it on after its first lines;
// --copy times the read that is taken where a file cannot be leased; --whole times the file
// read whole before its first line shows; --let-go times, after the load, the copy that lets a
// writer go (this program plays the writer, with an open that does not wait).
#include "asadrop.h"
#include "linelist.h"

#include <atomic>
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
    const bool whole = argc > 1 && std::strcmp(argv[1], "--whole") == 0;
    const bool letGo = argc > 1 && std::strcmp(argv[1], "--let-go") == 0;
    const int leaseSignal = readyToMapAsADrop();
    for (int i = copy || whole || letGo ? 2 : 1; i < argc; ++i) {
        try {
            auto start = std::chrono::steady_clock::now();
            qirt::LineList lines = whole ? qirt::LineList::map(argv[i], leaseSignal)
                                         : qirt::LineList::begin(argv[i], copy ? 0 : leaseSignal);
            const double first = secondsSince(start);
            while (lines.indexMore()) {
            }
            lines.takeIndexed();
            double took = secondsSince(start);
            const char* how = lines.mapsFile() ? "" : " (copied)";
            if (letGo) {
                const int writer = open(argv[i], O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                start = std::chrono::steady_clock::now();
                std::atomic<bool> never{false};
                const bool kept = lines.fileWanted() && lines.copyOwnBytes(never);
                lines.letFileGo();
                took = secondsSince(start);
                how = writer < 0 && kept ? " (let go)" : " (not leased)";
                if (writer >= 0) {
                    close(writer);
                }
            }
            std::printf("%.4f\t%.4f\t%lld\t%s%s\n", first, took,
                        static_cast<long long>(lines.count()), argv[i], how);
        } catch (const std::exception& e) {
            std::printf("-\t-\t%s: %s\n", argv[i], e.what());
        }
    }
    return 0;
}
