#!/usr/bin/env bash
# Starts the local stand-ins on 127.0.0.1: blob storage (the storage emulator,
# in memory) and the stand-in server (backend and sign-in provider fakes).
# Waits until both answer (QM_STANDINS_START_WAIT_MS, standins.conf) and says
# how long that took; fails clearly when a port is taken or a process dies.
# PID files and logs go to $QM_STANDINS_RUN_DIR.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/settings.sh"
source "$QM_STANDINS_HOME/processes.sh"

"$QM_STANDINS_HOME/install.sh"
mkdir -p "$QM_STANDINS_RUN_DIR"

if pid_of azurite >/dev/null && pid_of server >/dev/null; then
    if node "$QM_STANDINS_HOME/src/probe.js" wait-ready 2000 "$(pid_of azurite)" "$(pid_of server)" \
            "$QM_AZURITE_URL" "$QM_BACKEND_URL" >/dev/null 2>&1; then
        echo "stand-ins: already running (backend $QM_BACKEND_URL, blob storage $QM_AZURITE_URL)"
        exit 0
    fi
fi
# Whatever is left of an earlier run that did not stop cleanly goes first.
"$QM_STANDINS_HOME/stop.sh" >/dev/null

if ! node "$QM_STANDINS_HOME/src/probe.js" ports-free "$QM_AZURITE_PORT" "$QM_BACKEND_PORT" 2>"$QM_STANDINS_RUN_DIR/ports.err"; then
    echo "stand-ins: cannot start: $(cat "$QM_STANDINS_RUN_DIR/ports.err")." >&2
    echo "stand-ins: stop whatever holds it, or choose other ports with QM_AZURITE_PORT / QM_BACKEND_PORT." >&2
    exit 1
fi

# setsid: the processes leave the caller's process group, so a test runner
# that ends the group of the start step does not end them with it. Their
# output goes to files, so nothing keeps the caller's pipes open.
AZURITE_ACCOUNTS="$QM_AZURITE_ACCOUNT:$QM_AZURITE_ACCOUNT_KEY" \
    setsid node "$AZURITE_MAIN" \
        --blobHost 127.0.0.1 --blobPort "$QM_AZURITE_PORT" \
        --inMemoryPersistence --extentMemoryLimit "$QM_AZURITE_MEMORY_MB" \
        --silent --skipApiVersionCheck --loose --disableTelemetry --disableProductStyleUrl \
        >"$QM_STANDINS_RUN_DIR/azurite.log" 2>&1 </dev/null &
echo $! > "$QM_STANDINS_RUN_DIR/azurite.pid"

setsid node "$SERVER_MAIN" >"$QM_STANDINS_RUN_DIR/server.log" 2>&1 </dev/null &
echo $! > "$QM_STANDINS_RUN_DIR/server.pid"

if ! ready="$(node "$QM_STANDINS_HOME/src/probe.js" wait-ready "$QM_STANDINS_START_WAIT_MS" \
        "$(cat "$QM_STANDINS_RUN_DIR/azurite.pid")" "$(cat "$QM_STANDINS_RUN_DIR/server.pid")" \
        "$QM_AZURITE_URL" "$QM_BACKEND_URL")"; then
    echo "stand-ins: start failed; last lines of the logs:" >&2
    tail -n 20 "$QM_STANDINS_RUN_DIR/azurite.log" "$QM_STANDINS_RUN_DIR/server.log" >&2 || true
    "$QM_STANDINS_HOME/stop.sh" >&2 || true
    exit 1
fi

echo "stand-ins: running (backend $QM_BACKEND_URL, blob storage $QM_AZURITE_URL, run dir $QM_STANDINS_RUN_DIR; $ready)"
