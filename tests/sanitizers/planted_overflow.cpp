// Planted fault: a signed overflow. The sanitizer build must report it.
#include <climits>
#include <cstdio>

int main(int argc, char**) {
    volatile int big = INT_MAX;
    std::printf("%d\n", big + argc);
    return 0;
}
