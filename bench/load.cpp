// Loads each file named as a drop does, in a fresh process, and prints how long the load took
// and how many lines it found: the engine's part of a drop, for comparing with `wc -l`.
// Usage: load FILE...   ->   one line a file: seconds, lines, path
#include "linelist.h"

#include <chrono>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        try {
            const auto start = std::chrono::steady_clock::now();
            const qirt::LineList lines = qirt::LineList::read(argv[i]);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            std::printf("%.4f\t%lld\t%s\n", took.count(), static_cast<long long>(lines.count()),
                        argv[i]);
        } catch (const std::exception& e) {
            std::printf("-\t-\t%s: %s\n", argv[i], e.what());
        }
    }
    return 0;
}
