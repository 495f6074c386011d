#!/usr/bin/env bash
# Runs every fuzz target for a while, one after the other, over its seed
# corpus and what earlier runs found, and prints executions per second and
# total executions per target. A finding stops that target and fails the
# script; the input is left in build/fuzz/fuzz-work/<target>/artifacts/.
# Usage: tools/run-fuzz.sh [seconds per target, default 60] [target ...]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds="${1:-60}"
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 [seconds per target] [target ...]"; exit 2; }

export CCACHE_BASEDIR="$root"
build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQM_FUZZ=ON > /dev/null
cmake --build "$build" -j "$(nproc)"

if [[ $# -gt 0 ]]; then
    targets=("$@")
else
    mapfile -t targets < <(sed -nE 's/^qm_add_fuzz_target\(([A-Za-z0-9_]+) .*/\1/p' tests/fuzz/CMakeLists.txt)
fi

status=0
total=0
printf '%-20s %12s %14s  %s\n' target exec/s executions result
for target in "${targets[@]}"; do
    work="$root/$build/fuzz-work/$target"
    mkdir -p "$work/found" "$work/artifacts" "$work/temp"
    log="$work/run-fuzz.log"
    result=ok
    TEMP="$work/temp" TMP="$work/temp" "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
        "$work/found" "tests/fuzz/corpus/$target" > "$log" 2>&1 || { result="FINDING (see $log)"; status=1; }
    runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -n 1)
    rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -n 1)
    if [[ -z "$runs" ]]; then
        # A finding ends the run before the final stats; the last status line has the count.
        runs=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#' || true)
        rate=$(grep -oE 'exec/s: [0-9]+' "$log" | tail -n 1 | sed 's/exec\/s: //' || true)
    fi
    runs=${runs:-0}
    total=$((total + runs))
    printf '%-20s %12s %14s  %s\n' "$target" "${rate:-?}" "$runs" "$result"
done
echo "total executions: $total"
exit $status
