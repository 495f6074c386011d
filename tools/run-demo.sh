#!/usr/bin/env bash
# Installs what is missing, builds the plug-in and the test host, and opens the
# signed-out editor in the test host's window: on your desktop when there is a
# display (close the window to end), otherwise on a virtual display for a few
# seconds. Either way a screenshot is saved at the end.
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
    xvfb-run -a -s "-screen 0 1280x1024x24" "${host[@]}" --show 5
fi
echo "log: $TEMP/quillmere.log"
