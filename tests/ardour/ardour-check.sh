#!/usr/bin/env bash
# Loads the built bundle in a real host: Ardour's VST3 scanner, then a
# headless Ardour session that runs audio through the plug-in and saves it.
# Ardour's own settings are never touched: HOME points at a fresh folder.
set -euo pipefail

bundle="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export HOME="$work/home"
export VST3_PATH="$(dirname "$bundle")"
mkdir -p "$HOME"

# A fresh Ardour home only takes a scan up once it exists: start Ardour once,
# then scan, then run the check.
echo 'print("ardour home ready")' > "$work/init.lua"
timeout 60 ardour7-lua "$work/init.lua" > "$work/init.log" 2>&1 || { cat "$work/init.log"; exit 1; }

LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner "$bundle" 2>&1 | tee "$work/scan.log"
grep -q "Found Plugin: Quillmere" "$work/scan.log" || { echo "scanner did not find the plug-in"; exit 1; }

export QM_SESSION_DIR="$work/session"
timeout 120 ardour7-lua "$(dirname "$0")/session-check.lua" 2>&1 | tee "$work/check.log" | grep -v '^$' | tail -n 20
grep -q "ARDOUR CHECK PASSED" "$work/check.log" || exit 1

saved="$QM_SESSION_DIR/quillmere-check.ardour"
grep -q 'name="Quillmere".*type="vst3"' "$saved" || { echo "plug-in missing from the saved session"; exit 1; }
grep -q '<Port id="1000" value="0.5"/>' "$saved" || { echo "parameter value missing from the saved session"; exit 1; }

# The saved chunk is a VST3 preset whose chunk list names where the
# controller's state ("Cont") lies: four bytes, 0.5f being 00 00 00 3f.
chunk=$(sed -n 's:.*<chunk>\(.*\)</chunk>.*:\1:p' "$saved" | head -n 1)
echo "$chunk" | base64 -d > "$work/preset.bin"
hex=$(od -An -v -tx1 "$work/preset.bin" | tr -d ' \n')
entry=${hex#*436f6e74}                       # after the "Cont" id in the chunk list
[[ "$entry" != "$hex" ]] || { echo "no controller chunk in the saved state"; exit 1; }
offset=$(( 16#${entry:0:2} + 256 * 16#${entry:2:2} ))
size=$(( 16#${entry:16:2} ))
state=${hex:$((offset * 2)):$((size * 2))}
echo "controller state in the session: $state"
[[ "$state" == "0000003f" ]] || { echo "controller state not in the saved chunk"; exit 1; }

echo "Ardour: scanned, signal passed, state saved"
