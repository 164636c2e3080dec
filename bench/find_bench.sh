#!/usr/bin/env bash
# A find through files of 1 MiB, 100 MiB and 1 GiB for a text that is not in them, beside
# `LC_ALL=C grep -c -F` on the same warm file, five runs each: medians and their ratio, and how
# much the find's own memory grew. Fails when the find of 1 GiB takes more than 1.5 times
# grep's, or its memory grows by more than a MiB: the find keeps no copy of the text.
#   bench/find_bench.sh [BUILD] [FOLDER]   BUILD: a build with the benchmarks (default build),
#                                          FOLDER: where the files are made (default /var/tmp)
# FIND names another find program in place of BUILD/bench/find.
set -euo pipefail
build=${1:-build}
folder=${2:-/var/tmp}/qirt-find-bench
find_program=${FIND:-$build/bench/find}
query="absent words"
runs=5
mkdir -p "$folder"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

status=0
printf '%-8s %10s %10s %7s %12s\n' file find grep ratio "memory grew"
for size in 1 100 1024; do
    file=$folder/$size-mib.txt
    if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" -ne $((size << 20)) ]; then
        # 64-byte lines of plain words, as a text without the query has them.
        # (yes ends on the pipe that head closes.)
        { yes "The quick brown fox jumps over the lazy dog, one more line of it" || true; } |
            head -c $((size << 20)) > "$file"
    fi
    cat "$file" > /dev/null # warm, for both
    finds=$(for _ in $(seq $runs); do "$find_program" "$file" "$query"; done)
    find_times=$(cut -f1 <<< "$finds" | median)
    grew=$(cut -f3 <<< "$finds" | sort -n | tail -1)
    grep_times=$(for _ in $(seq $runs); do
        start=$(date +%s.%N)
        LC_ALL=C grep -c -F "$query" "$file" > /dev/null || true
        echo "$(date +%s.%N) - $start" | bc
    done | median)
    ratio=$(echo "scale=3; $find_times / $grep_times" | bc)
    printf '%-8s %9.4fs %9.4fs %6.2f× %8s KiB\n' "$size MiB" "$find_times" "$grep_times" "$ratio" "$grew"
    if [ "$size" = 1024 ] && [ "$(echo "$find_times > 1.5 * $grep_times" | bc)" = 1 ]; then
        echo "find_bench: the find of 1 GiB took more than 1.5 times grep's" >&2
        status=1
    fi
    if [ "$grew" -gt 1024 ]; then
        echo "find_bench: the find's memory grew by $grew KiB through $size MiB" >&2
        status=1
    fi
done
exit $status
