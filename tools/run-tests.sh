#!/usr/bin/env bash
# Installs what is missing, builds both lanes and runs every test:
#   the Linux lane (all logic, the stand-ins, the real host),
#   the fuzz lane (clang and libFuzzer, in build/fuzz) and
#   the Windows lane (MinGW cross build, tests under Wine).
# With both lanes the Windows lane runs first; the Linux build runs beside it
# and the fuzz lane beside the Linux tests, each at the lowest priority.
# Usage: tools/run-tests.sh [--linux-only | --windows-only]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

lanes="both"
case "${1:-}" in
    --linux-only)   lanes="linux" ;;
    --windows-only) lanes="windows" ;;
    "") ;;
    *) echo "usage: $0 [--linux-only | --windows-only]"; exit 2 ;;
esac

if [[ $(id -u) -eq 0 ]]; then
    tools/install-deps.sh --system-only
else
    echo "not root: skipping the package install (run tools/install-deps.sh as root once)"
fi

jobs=$(nproc)

# ccache hashes paths under the checkout relative to it, so a fresh clone in
# another folder reuses earlier results instead of compiling JUCE again.
export CCACHE_BASEDIR="$root"

# Screenshots and other files the tests leave for people to look at; tests
# write under $QM_ARTIFACTS_DIR/<kind>/ (CI keeps the folder).
export QM_ARTIFACTS_DIR="$root/artifacts"
rm -rf "$QM_ARTIFACTS_DIR"
mkdir -p "$QM_ARTIFACTS_DIR/logs"

# The stand-ins' npm packages (a fresh clone has none) download while the
# builds run: only the tests need them. The stand-ins' start installs them
# itself, after this install if it is still running (they take turns on a
# lock), so a failure here shows up there.
stand_ins_log="$QM_ARTIFACTS_DIR/logs/standins-install.log"
setsid tools/standins/install.sh > "$stand_ins_log" 2>&1 < /dev/null &
stand_ins_install=$!
summary=()
passed=0
failed=0

# Reads ctest's "N% tests passed, F tests failed out of T" line into the totals.
count_results()
{
    local lane="$1" log="$2" line
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
    if [[ -z "$line" ]]; then
        summary+=("$lane: no ctest summary")
        failed=$((failed + 1))
        return
    fi
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<< "$line")
    t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<< "$line")
    passed=$((passed + t - f))
    failed=$((failed + f))
    summary+=("$lane: $line")
}

status=0

# The lanes' steps, each printing as it goes.
linux_build()
{
    # Tests and the demo talk to the loopback stand-ins only, never to the
    # product's own backend address. The tree the demo configured opens the
    # user's browser again (the tests set their own).
    cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SERVICE_OVERRIDE_URL=http://127.0.0.1:47110 \
        -DQM_DEMO_BROWSER= &&
    cmake --build build/linux -j "$jobs"
}

linux_tests()
{
    # One X server for the tests that open windows.
    (cd build/linux && xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --output-on-failure --timeout 600 -j "$jobs")
}

# A failed step ends the lane: its missing test summary counts as a failure.
linux_lane()
{
    linux_build && linux_tests
}

# Each parser of outside input under libFuzzer for a fixed number of runs
# over its seed corpus; tools/run-fuzz.sh runs them for longer.
fuzz_lane()
{
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQM_FUZZ=ON &&
    cmake --build build/fuzz -j "$jobs" &&
    (cd build/fuzz && ctest --output-on-failure -j "$jobs")
}

# run_lane NAME COMMAND...: runs it in the foreground, its output on the
# terminal and counted.
run_lane()
{
    local name=$1 log
    shift
    echo "=== ${name^} lane ==="
    log=$(mktemp)
    "$@" 2>&1 | tee "$log" || status=1
    count_results "$name" "$log"
    rm -f "$log"
}

# Work started in the background at the lowest priority, while a lane in the
# foreground leaves cores idle: the Wine tests run one suite at a time and
# mostly wait on the emulator (about half a core of two busy), the Linux tests
# on the stand-ins. The foreground lane keeps
# its cores whenever it wants them: the work takes only time nothing else
# wants (SCHED_IDLE, and nice 19), in a session of its own whose scheduling
# group, where the kernel groups sessions, has the lowest weight too.
# Output goes to artifacts/logs/ and is shown when it is joined.
background_pid=""
background_log=""
start_in_background()
{
    background_log="$QM_ARTIFACTS_DIR/logs/$1.log"
    shift
    mkdir -p "$(dirname "$background_log")"
    setsid bash -c 'echo 19 > /proc/self/autogroup 2> /dev/null || true
                    exec chrt --idle 0 nice -n 19 "$@"' background "$@" \
        > "$background_log" 2>&1 < /dev/null &
    background_pid=$!
}

# join_background TITLE [LANE]: waits for it and shows its output; with a
# lane name its tests are counted as that lane's. Fails when the work did.
join_background()
{
    local title=$1 lane=${2:-} result=0
    wait "$background_pid" || result=$?
    background_pid=""
    echo "=== $title (ran in the background) ==="
    cat "$background_log"
    if [[ -n "$lane" ]]; then
        count_results "$lane" "$background_log"
    elif ((result != 0)); then
        summary+=("$title: failed with status $result")
        failed=$((failed + 1))
    fi
    ((result == 0)) || status=1
    return "$result"
}

# A run that ends early (a failure, ^C, a kill) leaves nothing running behind
# it. The background work leads a session and process group of its own (which
# a ^C does not reach): the group goes as a whole.
# The stand-ins' install leads a session of its own too (npm under it).
stop_background_work()
{
    [[ -z "$background_pid" ]] || kill -- "-$background_pid" 2> /dev/null || true
    [[ -z "$stand_ins_install" ]] || kill -- "-$stand_ins_install" 2> /dev/null || true
}
trap stop_background_work EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
export -f fuzz_lane linux_build
export jobs

case "$lanes" in
    both)
        # The Wine tests take longest and leave the most of the machine idle:
        # the Windows lane goes first, and the Linux build takes what its
        # tests leave (while the Windows build runs, next to nothing).
        start_in_background linux-build bash -c linux_build
        run_lane windows tools/windows/build-and-test.sh
        linux_built=yes
        join_background "Linux lane: build" || linux_built=no
        start_in_background fuzz bash -c fuzz_lane
        if [[ "$linux_built" == yes ]]; then
            run_lane linux linux_tests
        fi
        join_background "Fuzz lane" fuzz || true
        ;;
    linux)
        run_lane linux linux_lane
        run_lane fuzz fuzz_lane
        ;;
    windows)
        run_lane windows tools/windows/build-and-test.sh
        ;;
esac

# Done long before (the stand-ins' start waited for it): reaped here.
wait "$stand_ins_install" 2> /dev/null || true
stand_ins_install=""

echo
printf '%s\n' "${summary[@]}"
echo "artifacts: $(find "$QM_ARTIFACTS_DIR" -type f | wc -l) files in artifacts/"
echo "tests: $passed passed, $failed failed"
[[ $failed -eq 0 ]] || status=1
exit $status
