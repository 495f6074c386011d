#!/usr/bin/env bash
# Has the stand-in backend hold its answers to the warm-up ping for HOLD_MS,
# then runs the test host's unload check, which unloads the module while that
# request is still in flight. The stand-in is reset before and after.
#   unload-in-flight.sh BACKEND_URL HOLD_MS HOST_COMMAND...
set -euo pipefail

url=${1:?usage: unload-in-flight.sh BACKEND_URL HOLD_MS HOST_COMMAND...}
hold=${2:?}
shift 2

control()
{
    curl -sf -X POST -H 'Content-Type: application/json' -d "$2" "$url/__test/$1" > /dev/null
}

control reset '{}'
trap 'control reset "{}" || true' EXIT
control fault "{\"path\":\"/api/health\",\"method\":\"GET\",\"count\":10,\"delayMs\":$hold}"

"$@" --unload-in-flight "$hold"
