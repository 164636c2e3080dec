// Loads a file as a drop does and times one find through it, from the first line on, as
// Return in the find field asks: the engine's part of a find, for comparing with grep.
// Usage: find FILE QUERY [back]   ->   seconds, the place found or "none", and by how many KiB
//                                     the program's own memory (not the file's pages) grew
#include "asadrop.h"
#include "finder.h"
#include "linelist.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <string>

namespace {

// The process's anonymous resident memory in KiB: what it allocated, not the mapped file.
long anonymousKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "RssAnon:" && status >> value) {
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: find FILE QUERY [back]\n");
        return 2;
    }
    const int leaseSignal = readyToMapAsADrop();
    try {
        const qirt::LineList lines = qirt::LineList::map(argv[1], leaseSignal);
        const std::optional<qirt::Query> query = qirt::Query::inEncoding(argv[2], lines.encoding());
        if (!query) {
            std::printf("-\tthe file's encoding cannot write the query\n");
            return 1;
        }
        const auto direction = argc > 3 && std::strcmp(argv[3], "back") == 0
                                   ? qirt::Direction::backward
                                   : qirt::Direction::forward;
        const long before = anonymousKiB();
        const auto start = std::chrono::steady_clock::now();
        const std::optional<qirt::Match> place = qirt::find(lines, *query, {0, -1}, direction);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long grew = anonymousKiB() - before;
        if (place) {
            std::printf("%.4f\tline %lld, byte %lld\t%ld\n", took,
                        static_cast<long long>(place->line), static_cast<long long>(place->start),
                        grew);
        } else {
            std::printf("%.4f\tnone\t%ld\n", took, grew);
        }
    } catch (const std::exception& e) {
        std::printf("-\t%s\n", e.what());
        return 1;
    }
    return 0;
}
