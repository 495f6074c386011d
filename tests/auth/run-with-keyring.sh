#!/usr/bin/env bash
# Runs a program against a private Secret Service: a D-Bus session of its own
# and a gnome-keyring whose login keyring lives in a throw-away folder and is
# unlocked with an empty password. The user's own keyring is never touched.
#   run-with-keyring.sh PROGRAM [ARGS...]
set -euo pipefail

if [[ -z "${QM_KEYRING_BUS:-}" ]]; then
    export QM_KEYRING_BUS=1
    exec dbus-run-session -- "$0" "$@"
fi

scratch=$(mktemp -d)
keyring=
cleanup()
{
    if [[ -n "$keyring" ]]; then
        kill "$keyring" 2> /dev/null || true
        wait "$keyring" 2> /dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home"
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# In the foreground, so this script owns the process and ends it. The one empty
# line on standard input is the login keyring's password; with no line at all
# the daemon creates no keyring and asks for one through a prompt.
gnome-keyring-daemon --foreground --unlock --components=secrets <<< "" > /dev/null 2>&1 &
keyring=$!

for _ in $(seq 1 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2> /dev/null \
            | grep -q 'boolean true'; then
        break
    fi
    sleep 0.1
done

# The credential tests refuse to run against any other store.
export QM_PRIVATE_CREDENTIAL_STORE=1
status=0
"$@" || status=$?
exit "$status"
