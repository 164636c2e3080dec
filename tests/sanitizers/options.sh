# The sanitizers' options for every run of the sanitizer build's tests, sourced by scripts/check
# and tests/e2e/under-load: leak detection with the project's suppressions, and a stop at the
# first undefined behaviour.
suppressions="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$suppressions:print_suppressions=0
