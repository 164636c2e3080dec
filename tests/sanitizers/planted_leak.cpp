// Planted fault: memory that is never freed. The sanitizer build must report it.
#include <cstdlib>

int main() {
    [[maybe_unused]] void* volatile lost = std::malloc(77);
    lost = nullptr;
    return 0;
}
