#!/usr/bin/env bash
# How long the host's message thread is kept waiting while the editor signs
# in, lists a large scope, uploads a large file and logs out during a drag
# cache copy. Not a test: it prints figures.
#
#   tools/bench/message_gaps.sh [RUNS] [BLOBS] [SIZE_MIB]
#       (defaults 5 runs, 100000 blobs, 1024 MiB)
#   QM_BENCH_SCENARIOS="sign-in listing upload logout"   the scenarios to run
#   QM_BENCH_TOKEN_DELAY_MS=8000    how long the stand-in provider holds its token answer
#                                    (below the 10 s the editor waits for it)
#   QM_BENCH_RUNNER="perf record -g -o FILE --"   put in front of the program (one
#                                    scenario and one run, or each run overwrites FILE)
#   QM_BENCH_PROGRAMS="NAME=PROGRAM ..."   compares builds of message_gap_bench in
#                                    one go, under the same load: each run runs each
#                                    scenario with each program, their order turned
#                                    by one from run to run, and the figures are
#                                    summed up per program (default: this tree's)
#
# One editor (LoginDialogJUCE, built as the editor's session tests build it,
# attached to a window of its own) runs on the message loop beside a 10 ms
# timer; message_gap_bench (tools/bench/messagegaps/) reports, per scenario
# run, the longest gap between two ticks, the 99th percentile, the gaps over
# 50 ms and the scenario's duration, from the user's action until its work
# has finished:
#   sign-in  Microsoft's sign-in through the demo's stand-in browser, the
#            stand-in provider answering the token request after
#            QM_BENCH_TOKEN_DELAY_MS; from the click on the drawn sign-in
#            screen (the message thread quiet for half a second before it)
#            until the pages or the failure show
#   listing  a session start whose personal scope holds BLOBS blobs (written
#            into the stopped emulator's store by seed-blobs.js); until the
#            Files page shows the scope's rows
#   upload   a file of SIZE_MIB dropped on the Files page; until the upload's
#            closing message
#   logout   the same file stored into the drag cache on a thread of its own
#            (as a drag-out's fetch stores it) and the Files page's Logout
#            clicked while it is copied; until the sign-in screen shows
# Each scenario runs once per run in a process of its own; then every
# figure's min, median and max over the runs are printed.
#
# Runs as root from a clean checkout: it re-runs itself in a network
# namespace of its own (the stand-ins take their fixed ports there, and the
# sign-in's callback port 8080), with its own storage emulator on disk, stand-in
# server and virtual display, all stopped when it ends. It builds
# message_gap_bench and the demo's browser in BUILD_DIR (default build/linux;
# configured with the tests' settings when it has no build files yet). The
# editors' logs stay in BUILD_DIR/artifacts/message-gaps/<scenario>-<run>/
# (no token, code or grant is in them), with stderr.txt saying when each gap
# over 50 ms began, in the log's clock: the lines around it tell which call
# held the thread.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build/linux}
runs=${1:-5}
blob_count=${2:-100000}
size_mib=${3:-1024}
scenarios=${QM_BENCH_SCENARIOS:-sign-in listing upload logout}
token_delay_ms=${QM_BENCH_TOKEN_DELAY_MS:-8000}

#==============================================================================
# Outside the namespace, where the package registry is reached: the program,
# the demo's browser and the stand-ins' npm packages.
if [[ -z "${QM_BENCH_NETNS:-}" ]]; then
    [[ $(id -u) -eq 0 ]] || { echo "message_gaps.sh: run it as root (it makes a network namespace)" >&2; exit 1; }
    for tool in Xvfb node curl cmake ip; do
        command -v "$tool" >/dev/null || { echo "message_gaps.sh: $tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
    done
    if [[ ! -f "$build/build.ninja" ]]; then
        export CCACHE_BASEDIR=$root
        cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DQM_SERVICE_OVERRIDE_URL=http://127.0.0.1:47110 -DQM_DEMO_BROWSER= >/dev/null
    fi
    echo "building message_gap_bench in $build"
    cmake --build "$build" -j 4 --target message_gap_bench quillmere-demo-browser >/dev/null
    "$root/tools/standins/install.sh"

    # Then the rest in a network namespace of our own, with only its loopback up.
    ns="qm-gaps-$$"
    ip netns add "$ns"
    trap 'ip netns delete "$ns"' EXIT
    ip netns exec "$ns" ip link set lo up
    status=0
    QM_BENCH_NETNS="$ns" ip netns exec "$ns" "$0" "$@" || status=$?
    exit "$status"
fi

bench="$build/tools/bench/messagegaps/message_gap_bench"
source "$root/tools/standins/settings.sh"
AZURITE_MAIN="$QM_STANDINS_HOME/node_modules/azurite/dist/src/blob/main.js"

work=$(mktemp -d "${TMPDIR:-/tmp}/qm-gaps.XXXXXX")
artifacts="$build/artifacts/message-gaps"
rm -rf "$artifacts"
mkdir -p "$artifacts"
azurite_pid="" server_pid="" xvfb_pid=""
cleanup() {
    for pid in "$server_pid" "$azurite_pid" "$xvfb_pid"; do
        [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    done
    for pid in "$server_pid" "$azurite_pid" "$xvfb_pid"; do
        [[ -n "$pid" ]] && wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

#==============================================================================
# The stand-ins, as start.sh runs them but with the blob store on disk: the
# listing's blobs are written into it while the emulator is stopped, and a
# large upload does not fit the in-memory store.
start_emulator() {
    AZURITE_ACCOUNTS="$QM_AZURITE_ACCOUNT:$QM_AZURITE_ACCOUNT_KEY" \
        node "$AZURITE_MAIN" --blobHost 127.0.0.1 --blobPort "$QM_AZURITE_PORT" --location "$work/azurite" \
            --silent --skipApiVersionCheck --loose --disableTelemetry --disableProductStyleUrl \
            >>"$work/azurite.log" 2>&1 </dev/null &
    azurite_pid=$!
}

wait_ready() {
    node "$QM_STANDINS_HOME/src/probe.js" wait-ready 60000 "$azurite_pid" "$server_pid" \
        "$QM_AZURITE_URL" "$QM_BACKEND_URL" || {
        echo "the stand-ins did not start; last lines of their logs:" >&2
        tail -n 20 "$work/azurite.log" "$work/server.log" >&2 || true
        exit 1
    }
}

start_emulator
node "$QM_STANDINS_HOME/src/main.js" >"$work/server.log" 2>&1 </dev/null &
server_pid=$!
wait_ready

# JSON field of standard input.
field() { node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>process.stdout.write(String(JSON.parse(s)[process.argv[1]])))' "$1"; }
post() { curl -sf -X POST -H 'Content-Type: application/json' --data-binary @- "$QM_BACKEND_URL$1"; }

#==============================================================================
# The listing's user: an account made now, whose personal scope then receives
# the blobs. The program signs the same provider user in again.
lister=bench-lister
if [[ " $scenarios " == *" listing "* ]] && (( blob_count > 0 )); then
    token=$(printf '{"provider":"google","user":{"id":"%s","email":"%s@example.test","name":"Bench User","login":"%s"}}' \
                "$lister" "$lister" "$lister" | post /__test/issue-token | field access_token)
    user_id=$(printf '{"oauthProvider":"google","oauthToken":"%s","email":"","displayName":"","pluginVersion":"0.7.6.1"}' \
                  "$token" | post /api/user/initialize | field userId)
    unset token
    echo "writing $blob_count blobs into the personal scope of $user_id"
    kill "$azurite_pid"
    wait "$azurite_pid" 2>/dev/null || true
    node "$here/seed-blobs.js" "$work/azurite" "$QM_AZURITE_ACCOUNT" "$QM_BLOB_CONTAINER" \
        "users/$user_id/personal/" "$blob_count"
    start_emulator
    wait_ready
fi

if [[ " $scenarios " == *" upload "* || " $scenarios " == *" logout "* ]]; then
    echo "writing $size_mib MiB of random bytes"
    head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/bench take.wav"
fi

#==============================================================================
# A virtual display of our own; Xvfb picks a free display number.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 5>&-
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || { echo "Xvfb did not start; see $work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# The programs compared, as NAME=PROGRAM words; one unnamed entry by default.
programs=("=$bench")
if [[ -n "${QM_BENCH_PROGRAMS:-}" ]]; then
    read -r -a programs <<< "$QM_BENCH_PROGRAMS"
    for entry in "${programs[@]}"; do
        [[ "$entry" =~ ^[A-Za-z0-9_.-]+= && -x "${entry#*=}" ]] \
            || { echo "message_gaps.sh: '$entry' is not NAME=PROGRAM" >&2; exit 1; }
    done
fi

run_scenario() {  # NAME PROGRAM SCENARIO RUN
    local name=$1 program=$2 scenario=$3 run=$4
    local arguments=()
    case $scenario in
        sign-in) arguments=("$token_delay_ms") ;;
        listing) arguments=("$lister") ;;
        upload|logout) arguments=("$work/bench take.wav") ;;
    esac
    local logs="$artifacts/${name:+$name-}$scenario-$run"
    mkdir -p "$logs"
    # shellcheck disable=SC2086  # the runner's words split on purpose
    QM_BENCH_LOG_DIR="$logs" ${QM_BENCH_RUNNER:-} "$program" "$scenario" "${arguments[@]}" 2>"$logs/stderr.txt" \
        | tee -a "$work/results${name:+-$name}" \
        || echo "  (${name:+$name, }$scenario, run $run, did not finish: see $logs)"
}

echo "load at start (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
for entry in "${programs[@]}"; do
    name=${entry%%=*}
    : > "$work/results${name:+-$name}"
done
for run in $(seq "$runs"); do
    echo "run $run (load $(cut -d' ' -f1 /proc/loadavg))"
    # Each program goes first in turn: the load may change in the course of a run.
    for ((i = 0; i < ${#programs[@]}; i++)); do
        entry=${programs[(i + run - 1) % ${#programs[@]}]}
        name=${entry%%=*}
        [[ -n "$name" ]] && echo "  $name"
        for scenario in $scenarios; do
            run_scenario "$name" "${entry#*=}" "$scenario" "$run"
        done
    done
done
echo "load at end (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
for entry in "${programs[@]}"; do
    name=${entry%%=*}
    cp "$work/results${name:+-$name}" "$artifacts/results${name:+-$name}.txt"
done

#==============================================================================
for entry in "${programs[@]}"; do
    name=${entry%%=*}
    echo
    echo "${name:+$name: }over $runs runs: min / median / max"
    for scenario in $scenarios; do
        awk -v s="$scenario" '
            function sorted(name,   i, j, x, n) { n = count; for (i = 1; i <= n; i++) v[i] = val[name, i]
                for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
                return n }
            function spread(name, format,   n, m) { n = sorted(name); if (n == 0) return "-"
                m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
                return sprintf(format " / " format " / " format, v[1], m, v[n]) }
            $1 == s { count++; for (i = 2; i <= NF; i++) { split($i, kv, "="); val[kv[1], count] = kv[2]
                      if (kv[1] == "outcome") outcomes[kv[2]]++ } }
            END {
                list = ""; for (o in outcomes) list = list (list == "" ? "" : ", ") o " x" outcomes[o]
                printf "%-8s max gap %s ms | p99 %s ms | gaps > 50 ms %s | duration %s s | %s\n", s,
                    spread("max_gap_ms", "%.0f"), spread("p99_ms", "%.1f"), spread("gaps_over_50ms", "%d"),
                    spread("duration_s", "%.1f"), (count ? list : "no run finished")
            }' "$work/results${name:+-$name}"
    done
done
