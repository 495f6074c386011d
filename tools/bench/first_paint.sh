#!/usr/bin/env bash
# The editor's first paint, warm: createView -> attached -> first paint in the
# test host, RUNS openings after one cold one, in an X server and a D-Bus
# session of their own (a desktop has a session bus; without one every
# credential lookup of the session restore makes libsecret try to start a bus,
# a fork each, which then dominates the figure). Not a test: it prints it.
#
#   tools/bench/first_paint.sh [RUNS] [ROUNDS]     (defaults 30 openings, 3 rounds)
# Uses the Linux build tree (BUILD_DIR, default build/linux) and a HOME of its
# own, so no saved session or settings of the user's are read.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build/linux}
runs=${1:-30}
rounds=${2:-3}

cmake --build "$build" --target plugin quillmere-testhost > /dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/qm-paint.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/shots"

for ((round = 1; round <= rounds; ++round)); do
    HOME="$work/home" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        dbus-run-session -- "$build/tools/testhost/quillmere-testhost" "$build/Quillmere.vst3" 1 \
            --window "$work/shots" --benchmark "$runs" 2>&1 | grep "^testhost: createView" || true
done
