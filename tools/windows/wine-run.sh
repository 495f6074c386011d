#!/usr/bin/env bash
# Runs a Windows executable under Wine in the build tree's prefix. CMake uses it
# as the cross-compiling emulator, so gtest discovery and ctest go through it.
#   wine-run.sh PREFIX_DIR PROGRAM.exe [ARGS...]
# Inside wine-session.sh (the Windows lane's test run) the prefix is made and
# its server and desktop kept up once for the whole run; outside one, each
# run makes sure of the prefix and the server itself. Under a session this
# script starts nothing but the program and one filter of its output: it runs
# once for every suite.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
prefix=$(realpath -m "${1:?usage: wine-run.sh PREFIX_DIR PROGRAM [ARGS...]}")
shift

. "$here/wine-env.sh"

in_session=no
if [[ "${QM_WINE_SESSION:-}" == "$prefix" ]]; then
    in_session=yes
else
    "$here/wine-prefix.sh" "$prefix"

    # Start the server ourselves, detached from our output. A server that the
    # first wine process starts inherits that process's stdout and stderr, and
    # ctest or ninja then wait for those pipes to close until the server exits.
    # It stays a minute after its last client so the next test skips its start-up.
    wineserver -p 60 < /dev/null > /dev/null 2>&1 || true
fi

# server_state VAR: the prefix's wineserver, as "pid N" or "none", into VAR.
# A session knows its server: no look through every process on the machine.
server_state()
{
    if [[ $in_session == yes && -n "${QM_WINE_SESSION_SERVER:-}" ]]; then
        if [[ -d "/proc/$QM_WINE_SESSION_SERVER" ]]; then
            printf -v "$1" 'pid %s' "$QM_WINE_SESSION_SERVER"
        else
            printf -v "$1" 'none (the session'\''s pid %s has ended)' "$QM_WINE_SESSION_SERVER"
        fi
    else
        find_wineserver "$1"
    fi
}

# Wine's helper processes (services, the desktop window's explorer) start from
# whichever test needs them first and live as long as the server. They inherit
# that test's stderr, so a pipe there would never close and whoever reads it
# (ctest, ninja) would wait out its timeout: stderr goes through a file and is
# replayed once the program ends. stdout streams line by line, so a test that
# hangs shows the last line it flushed (the test programs' stdout is
# unbuffered); one sed drops the carriage returns (the C runtime writes CRLF,
# tests read Unix text) and keeps a copy.
scratch=$(mktemp -d)
errors="$scratch/stderr"
printed="$scratch/stdout"
trap 'rm -rf "$scratch"' EXIT

# run: runs the program once; sets status, and server_before and server_after.
run()
{
    status=0
    server_state server_before
    wine "$@" 2> "$errors" | sed -u -e 's/\r//g' -e "w $printed" || status=${PIPESTATUS[0]}
    server_state server_after
    if [[ -s "$errors" ]]; then
        tr -d '\r' < "$errors" >&2
    fi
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
