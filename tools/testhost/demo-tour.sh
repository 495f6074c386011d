#!/usr/bin/env bash
# The demo's headless path on the test build: seeds the stand-ins' demo
# account as tools/run-demo.sh does, lets the test host's tour sign in with
# the Google button and photograph each tab, then checks that every
# screenshot is there. The stand-in is reset before and after.
#   demo-tour.sh BACKEND_URL DEMO_BROWSER SCREENSHOT_DIR WORK_DIR HOST_COMMAND...
set -euo pipefail

url=${1:?usage: demo-tour.sh BACKEND_URL DEMO_BROWSER SCREENSHOT_DIR WORK_DIR HOST_COMMAND...}
browser=${2:?}
shots=${3:?}
work=${4:?}
shift 4
here="$(cd "$(dirname "$0")" && pwd)"

control()
{
    curl -sf -X POST -H 'Content-Type: application/json' -d "$2" "$url/__test/$1" > /dev/null
}

rm -rf "$shots" "$work"
mkdir -p "$shots" "$work/bin" "$work/home" "$work/temp"

# The test build opens the user's default browser for a sign-in; here that is
# the demo's stand-in browser. It always ends well, so that no other browser
# is tried after it: a failed sign-in shows as the tour's time-out.
cat > "$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
"$browser" "\$1" || echo "demo-tour: the stand-in browser failed" >&2
exit 0
SCRIPT
chmod +x "$work/bin/xdg-open"

control reset '{}'
trap 'control reset "{}" || true' EXIT
QM_BACKEND_URL="$url" node "$here/../standins/seed-demo.js"

# A home and log folder of its own; the editor's credential lookups fail at
# once instead of reaching a keyring.
PATH="$work/bin:$PATH" HOME="$work/home" TEMP="$work/temp" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$@" --tour 120

for name in signed-out files projects account options about; do
    [[ -s "$shots/$name.png" ]] || { echo "demo-tour: no screenshot $shots/$name.png" >&2; exit 1; }
done
echo "demo-tour: six screenshots in $shots"
