#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and the test host, and opens the
# signed-out editor in the test host's window. With a display it waits for you
# on your desktop (close the window to end; a screenshot is saved then).
# Without one, on a virtual display, the test host signs in with the Google
# button by itself, waits for the demo account's files, saves a screenshot of
# the sign-in screen and of each tab into build/linux/artifacts/demo/ and ends.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [[ $(id -u) -eq 0 ]]; then
    tools/install-deps.sh
fi

# A sign-in opens the demo's stand-in browser in place of yours: it follows the
# stand-in provider's page back to the plug-in at once, with nothing to type.
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SERVICE_OVERRIDE_URL=http://127.0.0.1:47110 \
    -DQM_DEMO_BROWSER="$root/build/linux/tools/demo/quillmere-demo-browser"
cmake --build build/linux -j "$(nproc)" --target plugin quillmere-testhost quillmere-demo-browser

# The demo build talks to the local stand-ins (fake backend, Azurite), whose
# demo account starts with files, a QuickShare link, projects and an
# invitation.
tools/standins/start.sh
trap 'tools/standins/stop.sh' EXIT
node tools/standins/seed-demo.js

export TEMP="${TEMP:-/tmp}"
shots="$root/build/linux/artifacts/demo"
mkdir -p "$shots"   # the test host makes the last folder only
host=(build/linux/tools/testhost/quillmere-testhost build/linux/Quillmere.vst3 1 --window "$shots")

# The editor looks for stored sign-ins on the session bus; an unreachable one
# keeps the demo signed out and away from the desktop's keyring.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/build/linux/no-session-bus"

if [[ -n "${DISPLAY:-}" ]]; then
    "${host[@]}" --show 0
else
    rm -f "$shots"/*.png
    xvfb-run -a -s "-screen 0 1280x1024x24" "${host[@]}" --tour 120 || {
        echo "run-demo: the demo without a display failed (see above); log: $TEMP/quillmere.log" >&2
        exit 1
    }
    echo "screenshots: $shots"
fi
echo "log: $TEMP/quillmere.log"
