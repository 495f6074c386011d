#!/usr/bin/env bash
# Stops the stand-ins that start.sh started, by the PIDs in their PID files
# and only when those PIDs still run the stand-ins' own scripts. Fails when
# one of them is still running afterwards.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/settings.sh"
source "$QM_STANDINS_HOME/processes.sh"

names=(server azurite)
for name in "${names[@]}"; do
    if pid="$(pid_of "$name")"; then
        kill -TERM "$pid" 2>/dev/null || true
    fi
done

for _ in $(seq 50); do
    running=0
    for name in "${names[@]}"; do
        pid_of "$name" >/dev/null && running=1
    done
    (( running )) || break
    sleep 0.1
done

for name in "${names[@]}"; do
    if pid="$(pid_of "$name")"; then
        echo "stand-ins: $name (pid $pid) did not stop on TERM; killing it" >&2
        kill -KILL "$pid" 2>/dev/null || true
    fi
done
sleep 0.1

status=0
for name in "${names[@]}"; do
    if pid="$(pid_of "$name")"; then
        echo "stand-ins: $name (pid $pid) is still running" >&2
        status=1
    else
        rm -f "$QM_STANDINS_RUN_DIR/$name.pid"
    fi
done
(( status == 0 )) && echo "stand-ins: stopped"
exit "$status"
