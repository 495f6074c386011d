#!/usr/bin/env bash
# Throughput of the plug-in's blob client against curl, and the upload's peak
# memory, on a storage emulator of its own (on disk: a 1 GiB blob does not fit
# the test stand-in's in-memory store). Not a test: it prints figures.
#
# curl uploads twice: as one Put Blob (the fastest a single request can go)
# and as 4 MiB Put Blocks on one connection and a Put Block List (the
# client's former way; it now sends 8 MiB blocks on four connections at
# once). Both downloads fetch the same blob, the one our client uploaded.
#   tools/bench/blob_throughput.sh [SIZE_MIB] [RUNS]      (default 1024 MiB, 2 runs)
# Uses the Linux build tree (BUILD_DIR, default build/linux) and a scratch
# folder under TMPDIR; both the emulator and the folder go when it ends.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build/linux}
size_mib=${1:-1024}
runs=${2:-2}
port=${QM_BENCH_AZURITE_PORT:-47180}

source "$root/tools/standins/settings.sh"
AZURITE_MAIN="$QM_STANDINS_HOME/node_modules/azurite/dist/src/blob/main.js"
"$QM_STANDINS_HOME/install.sh" >/dev/null

cmake --build "$build" --target storage_bench >/dev/null
bench="$build/tests/storage/storage_bench"

work=$(mktemp -d "${TMPDIR:-/tmp}/qm-bench.XXXXXX")
azurite_pid=""
cleanup() {
    if [[ -n "$azurite_pid" ]]; then
        kill "$azurite_pid" 2>/dev/null || true
        wait "$azurite_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

AZURITE_ACCOUNTS="$QM_AZURITE_ACCOUNT:$QM_AZURITE_ACCOUNT_KEY" \
    node "$AZURITE_MAIN" --blobHost 127.0.0.1 --blobPort "$port" --location "$work/azurite" \
        --silent --skipApiVersionCheck --loose --disableTelemetry --disableProductStyleUrl \
        >"$work/azurite.log" 2>&1 &
azurite_pid=$!

container_url=""
for _ in $(seq 50); do
    if container_url=$(node "$here/mint-sas.js" "$port" bench 2>/dev/null); then
        break
    fi
    sleep 0.2
done
[[ -n "$container_url" ]] || { echo "the storage emulator did not start; see $work/azurite.log" >&2; exit 1; }

blob_url() { echo "${container_url%%\?*}/$1?${container_url#*\?}"; }

echo "Writing a ${size_mib} MiB file of random bytes"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/source.bin"
bytes=$(stat -c %s "$work/source.bin")

# The block upload for curl: one -T per 4 MiB part, ids as our client makes them.
split -b 4M -d -a 6 "$work/source.bin" "$work/part."
block_ids=()
for part in "$work"/part.*; do
    block_ids+=("$(printf 'blk%06d' "$((10#${part##*.}))" | base64 | tr -d '\n')")
done
curl_blocks() {  # BLOB_NAME: prints seconds
    local args=() i=0 list="" start end
    for part in "$work"/part.*; do
        local id=${block_ids[$i]}
        args+=(-T "$part" "$(blob_url "$1")&comp=block&blockid=$(printf '%s' "$id" | sed 's/=/%3D/g; s/+/%2B/g; s/\//%2F/g')" -o /dev/null)
        list+="<Latest>$id</Latest>"
        i=$((i + 1))
    done
    printf '<?xml version="1.0" encoding="utf-8"?><BlockList>%s</BlockList>' "$list" > "$work/blocklist.xml"
    start=$(date +%s.%N)
    curl -sS -H 'Expect:' -H 'x-ms-version: 2021-08-06' "${args[@]}"
    curl -sS -o /dev/null -H 'Expect:' -H 'x-ms-version: 2021-08-06' -T "$work/blocklist.xml" "$(blob_url "$1")&comp=blocklist"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

mbps() { awk -v b="$bytes" -v s="$1" 'BEGIN { printf "%.1f", b / 1048576 / s }'; }
best() { sort -g | head -n 1; }

ours_up=() curl_up=() curl_blocks_up=() ours_down=() curl_down=() peak_kib=0
for run in $(seq "$runs"); do
    /usr/bin/time -v -o "$work/time.txt" "$bench" upload "$work/source.bin" "$(blob_url ours.bin)" > "$work/out.txt"
    ours_up+=("$(sed -E 's/.*seconds=([0-9.]+).*/\1/' "$work/out.txt")")
    rss=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
    (( rss > peak_kib )) && peak_kib=$rss

    curl_up+=("$(curl -sS -o /dev/null -w '%{time_total}' -T "$work/source.bin" -H 'Expect:' \
        -H 'x-ms-blob-type: BlockBlob' -H 'x-ms-version: 2021-08-06' "$(blob_url curl.bin)")")
    curl_blocks_up+=("$(curl_blocks curl-blocks.bin)")

    rm -f "$work/ours.out" "$work/curl.out"
    "$bench" download "$(blob_url ours.bin)" "$work/ours.out" > "$work/out.txt"
    ours_down+=("$(sed -E 's/.*seconds=([0-9.]+).*/\1/' "$work/out.txt")")

    curl_down+=("$(curl -sS -o "$work/curl.out" -w '%{time_total}' -H 'x-ms-version: 2021-08-06' "$(blob_url ours.bin)")")

    cmp -s "$work/source.bin" "$work/ours.out" || { echo "run $run: our download differs from the source" >&2; exit 1; }
    cmp -s "$work/source.bin" "$work/curl.out" || { echo "run $run: curl's download differs from the source" >&2; exit 1; }
    echo "run $run: upload ours ${ours_up[-1]} s, curl ${curl_up[-1]} s (one Put Blob), ${curl_blocks_up[-1]} s (4 MiB blocks);" \
         "download ours ${ours_down[-1]} s, curl ${curl_down[-1]} s"
done

ou=$(printf '%s\n' "${ours_up[@]}" | best)
cu=$(printf '%s\n' "${curl_up[@]}" | best)
cb=$(printf '%s\n' "${curl_blocks_up[@]}" | best)
od=$(printf '%s\n' "${ours_down[@]}" | best)
cd_=$(printf '%s\n' "${curl_down[@]}" | best)

echo
echo "Best of $runs runs, ${size_mib} MiB, storage emulator on 127.0.0.1 (disk):"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '  upload:   ours %s MiB/s; curl one Put Blob %s MiB/s (ratio %s), curl 4 MiB blocks %s MiB/s (ratio %s)\n' \
    "$(mbps "$ou")" "$(mbps "$cu")" "$(ratio "$cu" "$ou")" "$(mbps "$cb")" "$(ratio "$cb" "$ou")"
printf '  download: ours %s MiB/s, curl %s MiB/s (ratio %s)\n' "$(mbps "$od")" "$(mbps "$cd_")" "$(ratio "$cd_" "$od")"
printf '  upload peak memory (max RSS of the whole process): %s MiB\n' "$(awk -v k="$peak_kib" 'BEGIN { printf "%.1f", k / 1024 }')"
