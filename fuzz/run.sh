#!/usr/bin/env bash
# Fuzzes each target with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer for
# a while (default 60 s each), one after the other, and prints one line of figures for each.
# Inputs that add coverage go to build-fuzz/corpus/TARGET; copy the useful ones to
# fuzz/corpus/TARGET. A finding stops the run with the crashing input in build-fuzz/.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(split engine decode detect urilist errortext)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQIRT_FUZZ=ON -DQIRT_WINDOW=OFF -DQIRT_BENCH=OFF \
    -DQIRT_LINT=OFF -DQIRT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug > /dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
for t in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$t" "build-fuzz/logs"
    log=build-fuzz/logs/$t.log
    (cd build-fuzz && "fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
        "corpus/$t" "../fuzz/corpus/$t") > "$log" 2>&1 || { tail -40 "$log"; exit 1; }
    execs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
    cov=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -o 'cov: [0-9]*' || true)
    echo "$t: ${seconds} s, ${execs} runs, ${cov}, no finding"
done
