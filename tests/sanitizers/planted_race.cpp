// Two threads write one counter without a lock: the ThreadSanitizer build must report it.
#include <cstdio>
#include <thread>

namespace {
int counter = 0;
} // namespace

int main() {
    std::thread other([] { ++counter; });
    ++counter;
    other.join();
    std::printf("%d\n", counter);
    return 0;
}
