#!/usr/bin/env bash
# Runs a Windows executable under Wine in the build tree's prefix. CMake uses it
# as the cross-compiling emulator, so gtest discovery and ctest go through it.
#   wine-run.sh PREFIX_DIR PROGRAM.exe [ARGS...]
set -euo pipefail

here=$(dirname "$(realpath "$0")")
prefix=$(realpath -m "${1:?usage: wine-run.sh PREFIX_DIR PROGRAM [ARGS...]}")
shift

"$here/wine-prefix.sh" "$prefix"

export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# The prefix's wineserver, as "pid N" or "none". A server runs in a folder
# named after its prefix's device and inode number.
server_state()
{
    local folder pid
    folder=$(printf 'server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
    for pid in $(pgrep -x 'wineserver|wineserver64' || true); do
        if [[ "$(readlink "/proc/$pid/cwd" 2> /dev/null || true)" == */"$folder" ]]; then
            echo "pid $pid"
            return
        fi
    done
    echo "none"
}

# Start the server ourselves, detached from our output. A server that the
# first wine process starts inherits that process's stdout and stderr, and
# ctest or ninja then wait for those pipes to close until the server exits.
# It stays a minute after its last client so the next test skips its start-up.
wineserver -p 60 < /dev/null > /dev/null 2>&1 || true

# Wine's helper processes (services, the desktop window's explorer) start from
# whichever test needs them first and live as long as the server. They inherit
# that test's stderr, so a pipe there would never close and whoever reads it
# (ctest, ninja) would wait out its timeout: stderr goes through a file and is
# replayed once the program ends. stdout streams line by line, so a test that
# hangs shows the last line it flushed (the test programs' stdout is
# unbuffered). The C runtime writes CRLF to both; tests read Unix text.
errors=$(mktemp)
printed=$(mktemp)
trap 'rm -f "$errors" "$printed"' EXIT

# run: runs the program once; sets status, and server_before and server_after.
run()
{
    status=0
    server_before=$(server_state)
    wine "$@" 2> "$errors" | stdbuf -oL tr -d '\r' | tee "$printed" || status=${PIPESTATUS[0]}
    server_after=$(server_state)
    tr -d '\r' < "$errors" >&2
}

run "$@"

# A program that ends in failure says so here even when it printed nothing
# (a crash before its first line, or Wine failing to start it). Wine passes
# on the low byte of a Windows status (5 for an access violation).
report()
{
    printf 'wine-run.sh: %s %s ended with status %d after %ss\n' \
        "$(basename "$1")" "${*:2}" "$status" "$SECONDS" >&2
}

# A test program (run with --gtest_ options) writes to its unbuffered stdout
# first thing in main, and a crash after that reports itself on stderr. One
# that failed with nothing on either never reached its main: Wine's start-up
# of the process failed. That, and only that, is tried once more, with Wine's
# error channel on, so that a second failure says why.
is_test_program=no
for arg in "${@:2}"; do
    [[ "$arg" == --gtest_* ]] && is_test_program=yes
done
if [[ $status -ne 0 && $is_test_program == yes && ! -s "$printed" && ! -s "$errors" ]]; then
    report "$@"
    printf 'wine-run.sh: it printed nothing, so it never reached its main: Wine did not start it (wineserver before: %s, after: %s; %s explorer process(es)). Running it once more.\n' \
        "$server_before" "$server_after" "$(pgrep -fc 'explorer\.exe' || true)" >&2
    WINEDEBUG=-all,err+all   # (the packaged wine script reads -all as "quiet")
    run "$@"
fi
if [[ $status -ne 0 ]]; then
    report "$@"
    if [[ ! -s "$printed" ]]; then
        printf 'wine-run.sh: it printed nothing on stdout (wineserver before: %s, after: %s)\n' \
            "$server_before" "$server_after" >&2
    fi
fi
exit "$status"
