#!/usr/bin/env bash
# Runs a command (the Windows lane's ctest) with the build tree's Wine prefix
# kept up for all of it: the prefix made, its wineserver started and its
# desktop brought up once, by a small program that lives as long as the
# command (keeper/DesktopKeeper.cpp). Without it Wine ended the desktop and
# its helper processes whenever a test program ended, and the next one
# started them again: with one process per suite, that was most of a suite's
# start. wine-run.sh, run by ctest for every test program, then skips the
# checks this script made once.
# On two cores under load it took the whole lane from 1060 s to 692-870 s:
# the listing of the programs at ctest's start from about 70 s to 13 s, and
# the suites that run under three seconds from 339 s to 182-253 s.
#   wine-session.sh BUILD_DIR COMMAND [ARGS...]
# Run it on the display the tests use (under xvfb-run): the desktop opens there.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
build=$(realpath "${1:?usage: wine-session.sh BUILD_DIR COMMAND [ARGS...]}")
shift
prefix="$build/wineprefix"
keeper="$build/tools/windows/keeper/wine-desktop-keeper.exe"

"$here/wine-prefix.sh" "$prefix"
. "$here/wine-env.sh"

# Started here, detached from our output (see wine-run.sh).
wineserver -p 60 < /dev/null > /dev/null 2>&1 || true

# The keeper says "ready" once the desktop is up, then reads its stdin until
# the end: this script holds the other end, and the command runs with it
# closed, so the keeper ends when this script does, however it ends.
keeper_input=""
if [[ -f "$keeper" ]]; then
    ready=$(mktemp -u)
    mkfifo "$ready"
    exec {keeper_input}> >(exec wine "$keeper" > "$ready" 2> /dev/null)
    answer=""
    read -r -t 60 answer < "$ready" || true
    rm -f "$ready"
    [[ "$answer" == ready ]] ||
        echo "wine-session.sh: the desktop keeper did not start; each test program starts the desktop itself" >&2
else
    echo "wine-session.sh: no $keeper (the build makes it); each test program starts the desktop itself" >&2
fi

# What wine-run.sh would otherwise make sure of, and look for, in every run.
export QM_WINE_SESSION="$prefix"
find_wineserver server
if [[ "$server" == "pid "* ]]; then
    export QM_WINE_SESSION_SERVER="${server#pid }"
fi

status=0
if [[ -n "$keeper_input" ]]; then
    "$@" {keeper_input}>&- || status=$?
    exec {keeper_input}>&-
else
    "$@" || status=$?
fi
exit "$status"
