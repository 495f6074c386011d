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
# hangs shows the last line it flushed (GoogleTest flushes each test's start).
# The C runtime writes CRLF to both; tests read Unix text.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
wine "$@" 2> "$errors" | stdbuf -oL tr -d '\r' || status=${PIPESTATUS[0]}
tr -d '\r' < "$errors" >&2
# A program that ends in failure says so here even when it printed nothing
# (a crash before its first line, or Wine failing to start it). Wine passes
# on the low byte of a Windows status (5 for an access violation).
if [[ $status -ne 0 ]]; then
    printf 'wine-run.sh: %s %s ended with status %d after %ss\n' \
        "$(basename "$1")" "${*:2}" "$status" "$SECONDS" >&2
fi
exit "$status"
