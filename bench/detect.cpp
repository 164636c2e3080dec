// Prints the encoding that qirt chooses for each file named, and how long the choice took:
// the detector as a command, for comparing it with others on the same files.
// Usage: detect FILE...   ->   one line a file: seconds, encoding, path
#include "detection.h"
#include "encoding.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        const auto start = std::chrono::steady_clock::now();
        const qirt::Encoding found = qirt::detectEncoding(bytes);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.6f\t%s\t%s\n", took.count(), found.name.c_str(), argv[i]);
    }
    return 0;
}
