#!/usr/bin/env bash
# start.sh and stop.sh on an instance of their own (free ports, own run
# directory): a taken port makes start fail clearly without starting
# anything; start brings both processes up; stop leaves nothing running.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# Set before anything can fail: the clean-up below stops what this run
# directory names, and must never reach the shared stand-ins.
export QM_STANDINS_RUN_DIR="$WORK/run"

# A listener of the test's own holds the backend port, so the port is taken
# for certain; the blob storage port is another free one.
node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",
             ()=>require("fs").writeFileSync(process.argv[1],String(s.address().port)))' "$WORK/held_port" &
holder=$!
trap 'kill "$holder" 2>/dev/null || true; "$QM_STANDINS_HOME/stop.sh" >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
for _ in $(seq 100); do [[ -s "$WORK/held_port" ]] && break; sleep 0.05; done
[[ -s "$WORK/held_port" ]] || fail "the port holder did not start"
export QM_BACKEND_PORT="$(cat "$WORK/held_port")"
export QM_AZURITE_PORT="$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{process.stdout.write(String(s.address().port));s.close();})')"
source "$QM_STANDINS_HOME/settings.sh"   # the URLs for these ports
STANDINS="$QM_STANDINS_HOME"

running() {  # PID: true while the process exists and is not a zombie
    local state=""
    [[ -r "/proc/$1/stat" ]] && read -r _ _ state _ < "/proc/$1/stat" 2>/dev/null
    [[ -n "$state" && "$state" != Z ]]
}

if "$STANDINS/start.sh" > "$WORK/out" 2>&1; then
    fail "start succeeded although port $QM_BACKEND_PORT was taken"
fi
expect_match "$(cat "$WORK/out")" "port $QM_BACKEND_PORT on 127.0.0.1 is already in use" "a taken port makes start fail clearly"
expect_eq "$(ls "$QM_STANDINS_RUN_DIR"/*.pid 2>/dev/null | wc -l)" 0 "a refused start starts nothing"
kill "$holder"
wait "$holder" 2>/dev/null || true

"$STANDINS/install.sh"   # the packages are not part of the start-up time

# The wait is the setting's: a start that outlasts it fails, says so, and
# leaves nothing running (with no wait at all, every start outlasts it).
if QM_STANDINS_START_WAIT_MS=0 "$STANDINS/start.sh" > "$WORK/out" 2>&1; then
    fail "start succeeded without waiting for the stand-ins"
fi
expect_match "$(cat "$WORK/out")" "not ready within 0 ms" "a start that outlasts its wait fails and says so"
for name in azurite server; do
    pid_file="$QM_STANDINS_RUN_DIR/$name.pid"
    [[ -f "$pid_file" ]] && running "$(cat "$pid_file")" && fail "$name still runs after a start that outlasted its wait"
done
echo "ok - a start that outlasts its wait leaves nothing running"
started=$SECONDS
"$STANDINS/start.sh" > "$WORK/out" 2>&1 || fail "start failed: $(cat "$WORK/out")"
# Its wait is bounded (a loaded machine may use much of it); the start says how long it waited.
(( SECONDS - started <= QM_STANDINS_START_WAIT_MS / 1000 + 30 )) || fail "start outlasted its wait of $QM_STANDINS_START_WAIT_MS ms"
expect_match "$(cat "$WORK/out")" "ready after [0-9]+ ms" "start says how long it waited"
pids=("$(cat "$QM_STANDINS_RUN_DIR/azurite.pid")" "$(cat "$QM_STANDINS_RUN_DIR/server.pid")")
http GET "$QM_BACKEND_URL/api/health"
expect_eq "$STATUS" 200 "start brings the backend up"
running "${pids[0]}" && running "${pids[1]}" || fail "a started process is not running"
echo "ok - start brings both processes up"

"$STANDINS/stop.sh" > "$WORK/out" 2>&1 || fail "stop failed: $(cat "$WORK/out")"
for pid in "${pids[@]}"; do
    for _ in $(seq 20); do running "$pid" || break; sleep 0.05; done
    running "$pid" && fail "process $pid still runs after stop"
done
echo "ok - stop leaves no process running"
node "$STANDINS/src/probe.js" ports-free "$QM_AZURITE_PORT" "$QM_BACKEND_PORT" || fail "a port is still held after stop"
echo "ok - stop frees both ports"
