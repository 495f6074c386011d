#!/usr/bin/env bash
# Requests per second through the plug-in's backend client against the local
# stand-in backend, next to a plain curl loop doing the same POST, in one run.
# Not a test: it prints figures.
#   tools/bench/backend_throughput.sh [REQUESTS]      (default 200)
# Uses the Linux build tree (BUILD_DIR, default build/linux) and stand-ins of
# its own on QM_BENCH_BACKEND_PORT / QM_BENCH_AZURITE_PORT (47190 / 47191),
# stopped when it ends.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build/linux}
requests=${1:-200}

export QM_BACKEND_PORT=${QM_BENCH_BACKEND_PORT:-47190}
export QM_AZURITE_PORT=${QM_BENCH_AZURITE_PORT:-47191}
export QM_STANDINS_RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qm-backend-bench.XXXXXX")
base="http://127.0.0.1:$QM_BACKEND_PORT"

cleanup() {
    "$root/tools/standins/stop.sh" >/dev/null 2>&1 || true
    rm -rf "$QM_STANDINS_RUN_DIR"
}
trap cleanup EXIT

cmake --build "$build" --target backend_bench >/dev/null
bench="$build/tests/backend/backend_bench"

"$root/tools/standins/start.sh" >/dev/null
curl -sf -X POST "$base/__test/reset" >/dev/null
token=$(curl -sf -X POST -H 'Content-Type: application/json' -d '{"provider":"google"}' "$base/__test/issue-token" \
        | node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>process.stdout.write(JSON.parse(s).access_token))')
body="{\"oauthProvider\": \"google\", \"oauthToken\": \"$token\"}"

rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", (s > 0 ? n / s : 0) }'; }
now() { date +%s.%N; }

echo "backend throughput: $requests POSTs of /api/projects/list to the stand-in at $base"

client_out=$("$bench" "$base" google "$token" "$requests")
echo "$client_out"
client_pool=$(sed -n 's/^client, queued on its pool of 4: .* = \([0-9.]*\) requests\/s$/\1/p' <<<"$client_out")
client_serial=$(sed -n 's/^client, one at a time: .* = \([0-9.]*\) requests\/s$/\1/p' <<<"$client_out")

one_curl() {
    curl -sf -o /dev/null -X POST -H 'Content-Type: application/json' --data "$body" "$base/api/projects/list"
}

start=$(now)
for ((i = 0; i < requests; ++i)); do one_curl; done
serial_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
curl_serial=$(rate "$requests" "$serial_s")
echo "curl loop, one at a time: $requests requests in ${serial_s} s = $curl_serial requests/s"

# Four loops side by side, like the client's four pool threads.
start=$(now)
for ((w = 0; w < 4; ++w)); do
    ( for ((i = w; i < requests; i += 4)); do one_curl; done ) &
done
wait
parallel_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
curl_pool=$(rate "$requests" "$parallel_s")
echo "curl loops, four side by side: $requests requests in ${parallel_s} s = $curl_pool requests/s"

# One curl process for every request (one connection, kept alive): what the
# HTTP exchange itself costs, without a process start per request.
urls=()
for ((i = 0; i < requests; ++i)); do urls+=("$base/api/projects/list"); done
start=$(now)
curl -sf -X POST -H 'Content-Type: application/json' --data "$body" "${urls[@]}" >/dev/null
single_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
curl_single=$(rate "$requests" "$single_s")
echo "curl, one process for all requests: $requests requests in ${single_s} s = $curl_single requests/s"

awk -v a="$client_serial" -v b="$curl_serial" -v c="$client_pool" -v d="$curl_pool" -v e="$curl_single" 'BEGIN {
    printf "ratio client/curl loop, one at a time: %.2f\n", (b > 0 ? a / b : 0)
    printf "ratio client/curl loops, four at a time: %.2f\n", (d > 0 ? c / d : 0)
    printf "ratio client (one at a time)/curl (one process): %.2f\n", (e > 0 ? a / e : 0)
}'
