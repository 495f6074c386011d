#!/usr/bin/env bash
# Installs what is missing, builds both lanes and runs every test:
#   the Linux lane (all logic, the stand-ins, the real host), after it the
#   fuzz lane (clang and libFuzzer, in build/fuzz) and
#   the Windows lane (MinGW cross build, tests under Wine).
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
    tools/install-deps.sh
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
mkdir -p "$QM_ARTIFACTS_DIR"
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

if [[ "$lanes" != "windows" ]]; then
    echo "=== Linux lane ==="
    # Tests and the demo talk to the loopback stand-ins only, never to the
    # product's own backend address. The tree the demo configured opens the
    # user's browser again (the tests set their own).
    cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SERVICE_OVERRIDE_URL=http://127.0.0.1:47110 \
        -DQM_DEMO_BROWSER=
    cmake --build build/linux -j "$jobs"
    log=$(mktemp)
    # One X server for the tests that open windows.
    (cd build/linux && xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --output-on-failure --timeout 600 -j "$jobs") 2>&1 | tee "$log" || status=1
    count_results "linux" "$log"
    rm -f "$log"

    echo "=== Fuzz lane ==="
    # Each parser of outside input under libFuzzer for a fixed number of runs
    # over its seed corpus; tools/run-fuzz.sh runs them for longer.
    cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQM_FUZZ=ON
    cmake --build build/fuzz -j "$jobs"
    log=$(mktemp)
    (cd build/fuzz && ctest --output-on-failure -j "$jobs") 2>&1 | tee "$log" || status=1
    count_results "fuzz" "$log"
    rm -f "$log"
fi

if [[ "$lanes" != "linux" ]]; then
    echo "=== Windows lane ==="
    log=$(mktemp)
    tools/windows/build-and-test.sh 2>&1 | tee "$log" || status=1
    count_results "windows" "$log"
    rm -f "$log"
fi

echo
printf '%s\n' "${summary[@]}"
echo "artifacts: $(find "$QM_ARTIFACTS_DIR" -type f | wc -l) files in artifacts/"
echo "tests: $passed passed, $failed failed"
[[ $failed -eq 0 ]] || status=1
exit $status
