#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in, once, and reuses it after.
#   wine-prefix.sh PREFIX_DIR
# A prefix is only used once it is complete (a marker file written last), so a
# run stopped halfway leaves nothing that a later run would trust.
set -euo pipefail

prefix=$(realpath -m "${1:?usage: wine-prefix.sh PREFIX_DIR}")
marker="$prefix/.quillmere-prefix-ready"
# Raise this when the settings below change, so existing prefixes are remade.
settings_version=2

is_ready() { [[ -f "$marker" && "$(< "$marker")" == "$settings_version" ]]; }

is_ready && exit 0

mkdir -p "$(dirname "$prefix")"
exec 9> "$prefix.lock"
flock 9
is_ready && exit 0   # another process made it while we waited

export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or the HTML engine, and their
# install prompts would wait for a click that never comes.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY   # no "updating configuration" window

# An outdated prefix may still have its server running from an earlier run.
[[ -d "$prefix" ]] && { wineserver -k > /dev/null 2>&1 || true; }
rm -rf "$prefix"
log="$prefix.log"
echo "Creating the Wine prefix $prefix"
if ! wineboot -i < /dev/null > "$log" 2>&1; then
    echo "wineboot failed; see $log" >&2
    exit 1
fi

# Unmanaged windows: the window manager never gets involved, which makes each
# window open about two seconds faster under Xvfb.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f < /dev/null >> "$log" 2>&1

# A program that crashes gets its backtrace printed and ends at once. With the
# crash dialog, Wine would wait under Xvfb for a click until the test timed out.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f < /dev/null >> "$log" 2>&1

# The registry reaches disk when the server stops.
wineserver -w
echo "$settings_version" > "$marker"
