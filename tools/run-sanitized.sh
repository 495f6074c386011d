#!/usr/bin/env bash
# Builds the tree with a sanitizer and runs the Linux suite under it, then
# says where each report points. Slow (a whole instrumented build, and every
# test runs several times slower), so it is not part of tools/run-tests.sh.
#   address  AddressSanitizer and its leak checker, in build/asan
#   thread   ThreadSanitizer, in build/tsan, with tools/sanitize/tsan.supp
# Usage: tools/run-sanitized.sh address|thread [ctest arguments...]
# The stand-ins listen on QM_BACKEND_PORT and QM_AZURITE_PORT when they are
# set (else the lanes' defaults); JOBS caps the build's and ctest's jobs.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

kind="${1:-}"
case "$kind" in
    address) build="build/asan" ;;
    thread)  build="build/tsan" ;;
    *) echo "usage: $0 address|thread [ctest arguments...]"; exit 2 ;;
esac
shift
jobs="${JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$root"

backend_port="${QM_BACKEND_PORT:-47110}"
ports=("-DQM_BACKEND_PORT=$backend_port" "-DQM_SERVICE_OVERRIDE_URL=http://127.0.0.1:$backend_port")
[[ -z "${QM_AZURITE_PORT:-}" ]] || ports+=("-DQM_AZURITE_PORT=$QM_AZURITE_PORT")

nice -n 10 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE="$kind" \
    -DQM_DEMO_BROWSER= "${ports[@]}"
nice -n 10 cmake --build "$build" -j "$jobs"

# Every instrumented process writes its reports to a file of its own
# (<prefix>.<pid>), read back below; the test's own output stays as it is.
reports="$root/$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
if [[ "$kind" == address ]]; then
    export ASAN_OPTIONS="detect_leaks=1:log_path=$reports/report:log_exe_name=1"
else
    export TSAN_OPTIONS="suppressions=$root/tools/sanitize/tsan.supp:print_suppressions=1:log_path=$reports/report:log_exe_name=1:second_deadlock_stack=1"
fi

# Ardour is not instrumented and cannot load an instrumented module: its
# check is left out.
status=0
(cd "$build" && nice -n 10 xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --timeout 1800 -j "$jobs" -E '^ardour\.' "$@") || status=$?

echo
python3 "$root/tools/sanitize/summarize-reports.py" "$root" "$build" "$reports" || status=1
exit $status
