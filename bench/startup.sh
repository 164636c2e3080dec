#!/usr/bin/env bash
# Time from start to the window on screen, for qirt and, side by side in the same run, for a
# minimal frameless Qt window built with the same flags; and qirt's memory at idle. Under Xvfb
# with openbox; the two programs take turns, five runs each.
# Usage: bench/startup.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
qirt=$(realpath "$build/window/qirt")
minimal=$(realpath "$build/bench/minimal_window")
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$fdfile" 2> /dev/null &
xvfb=$!
until [ -s "$fdfile" ]; do sleep 0.05; done
export DISPLAY=:$(head -n1 "$fdfile")
openbox --sm-disable > /dev/null 2>&1 &
wm=$!
sleep 1
trap 'kill $wm $xvfb 2>/dev/null || true; rm -f "$fdfile"' EXIT

# Starts a program and waits until its window (by name) is viewable; sets pid, and elapsed to
# the milliseconds that took.
shown_after() {
    local program=$1 name=$2 start end
    start=$(date +%s.%N)
    "$program" > /dev/null 2>&1 &
    pid=$!
    until xwininfo -name "$name" 2>/dev/null | grep -q 'IsViewable'; do
        kill -0 $pid 2>/dev/null || { echo "$program ended before its window showed" >&2; exit 1; }
        if python3 -c "import sys; sys.exit($(date +%s.%N) - $start < 30)"; then
            echo "$program showed no window named $name in 30 s" >&2
            exit 1
        fi
        sleep 0.002
    done
    end=$(date +%s.%N)
    elapsed=$(python3 -c "print(round(($end - $start) * 1000))")
}

qirt_times=() minimal_times=()
for _ in 1 2 3 4 5; do
    shown_after "$qirt" qirt
    qirt_times+=("$elapsed")
    sleep 1
    rss=$(awk '/^VmRSS/ {print $2}' /proc/$pid/status)
    pss=$(awk '/^Pss:/ {print $2}' /proc/$pid/smaps_rollup)
    kill $pid
    wait $pid 2>/dev/null || true
    shown_after "$minimal" minimal
    minimal_times+=("$elapsed")
    kill $pid
    wait $pid 2>/dev/null || true
done
median() { printf '%s\n' "$@" | sort -n | sed -n 3p; }
q=$(median "${qirt_times[@]}") m=$(median "${minimal_times[@]}")
printf 'start to window on screen, 5 runs each (ms): qirt %s; minimal Qt window %s\n' \
    "${qirt_times[*]}" "${minimal_times[*]}"
printf 'medians: qirt %s ms, minimal %s ms, ratio %s\n' "$q" "$m" "$(python3 -c "print(round($q / $m, 2))")"
printf 'qirt idle memory after 1 s: RSS %s KiB, PSS %s KiB\n' "$rss" "$pss"
