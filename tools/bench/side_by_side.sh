#!/usr/bin/env bash
# Our blob client beside curl and rclone on one storage emulator of its own
# (on disk), for the transfer and listing figures. Not a test: it prints them.
#
#   upload    SIZE_MIB of random bytes: curl as one Put Blob, rclone with each
#             setting of RCLONE_UPLOAD_SETTINGS, ours with the product's own
#             settings;
#   download  the blob ours uploaded, by each of the three;
#   listing   BLOBS small blobs in a tree, written into the emulator's store
#             while it is stopped (seed-blobs.js): rclone lsf -R against ours
#             (every page, the tree and the known files, as the Files page
#             lists a scope) and curl fetching the pages alone (what the
#             emulator takes to serve them), and ours again over the saved
#             pages without the network.
# Each of RUNS runs rotates the order of the tools. Every tool runs under
# /usr/bin/time -v for its peak RSS. Best of the runs is reported, the median
# too for downloads, and each run's ratios (ours against its peer).
#
#   tools/bench/side_by_side.sh [SIZE_MIB] [RUNS] [BLOBS]        (as root)
#       (defaults 1024 MiB, 3 runs, 100000 blobs; SIZE_MIB 0: the listing only,
#       BLOBS 0: the transfers only)
# It runs in a network namespace of its own, since the emulator takes a fixed
# port (QM_BENCH_AZURITE_PORT, default 47180) that tests and other runs on
# the machine may hold: as root it makes one with its loopback up, runs
# itself inside and deletes it when it ends, failed or not. Without root it
# says how to run it. Uses the Linux build tree (BUILD_DIR, default
# build/linux; configured as the Linux lane does when the checkout has none
# yet), the stand-ins' npm packages (installed when missing) and a scratch
# folder under TMPDIR; the emulator and the folder go when it ends. rclone is
# Debian's package.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build/linux}
size_mib=${1:-1024}
runs=${2:-3}
blob_count=${3:-100000}
port=${QM_BENCH_AZURITE_PORT:-47180}
list_prefix="bench-list/"
# One setting per line: a name, then rclone's flags.
RCLONE_UPLOAD_SETTINGS=${RCLONE_UPLOAD_SETTINGS:-"default
16M*16 --azureblob-chunk-size 16M --azureblob-upload-concurrency 16
16M*16,nosum --azureblob-chunk-size 16M --azureblob-upload-concurrency 16 --azureblob-disable-checksum
64M*4,nosum --azureblob-chunk-size 64M --azureblob-upload-concurrency 4 --azureblob-disable-checksum"}

command -v rclone >/dev/null || { echo "rclone is missing (apt-get install rclone)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

# QM_BENCH_NETNS names the network namespace it runs in; unset, it makes one
# further down, which needs root.
if [[ -z "${QM_BENCH_NETNS:-}" && $(id -u) -ne 0 ]]; then
    cat >&2 <<EOF
side_by_side.sh runs in a network namespace of its own, so that its storage
emulator's fixed port ($port) meets nothing else on this machine, and making
one needs root. Either run it as root:
    sudo $0 $*
or make the namespace yourself and run it inside, naming it:
    sudo ip netns add qm-bench && sudo ip netns exec qm-bench ip link set lo up
    sudo ip netns exec qm-bench sudo -u $(id -un) QM_BENCH_NETNS=qm-bench $0 $*
    sudo ip netns delete qm-bench
EOF
    exit 1
fi

source "$root/tools/standins/settings.sh"

# What it needs from the network and the build comes first, while the network
# is there (inside the namespace there is only loopback); a no-op once done.
"$QM_STANDINS_HOME/install.sh"
AZURITE_MAIN="$QM_STANDINS_HOME/node_modules/azurite/dist/src/blob/main.js"
[[ -f "$AZURITE_MAIN" ]] || { echo "the stand-ins' npm packages lack the storage emulator" >&2; exit 1; }

if [[ ! -f "$build/CMakeCache.txt" ]]; then
    echo "Configuring the build tree $build"
    CCACHE_BASEDIR="$root" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQM_SERVICE_OVERRIDE_URL=http://127.0.0.1:47110 -DQM_DEMO_BROWSER= >/dev/null
fi
CCACHE_BASEDIR="$root" cmake --build "$build" --target storage_bench listing_bench >/dev/null
storage_bench="$build/tests/storage/storage_bench"
listing_bench="$build/tests/filemanager/listing/listing_bench"

if [[ -z "${QM_BENCH_NETNS:-}" ]]; then
    ns="qm-bench-$$"
    ip netns add "$ns"
    trap 'ip netns delete "$ns" 2>/dev/null || true' EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    ip netns exec "$ns" ip link set lo up
    status=0
    ip netns exec "$ns" env QM_BENCH_NETNS="$ns" "$here/$(basename "${BASH_SOURCE[0]}")" "$@" || status=$?
    exit "$status"
fi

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

# The emulator on its store in $work/azurite; sets container_url (a fresh SAS
# for the container, made if missing) once it answers.
start_emulator() {
    AZURITE_ACCOUNTS="$QM_AZURITE_ACCOUNT:$QM_AZURITE_ACCOUNT_KEY" \
        node "$AZURITE_MAIN" --blobHost 127.0.0.1 --blobPort "$port" --location "$work/azurite" \
            --silent --skipApiVersionCheck --loose --disableTelemetry --disableProductStyleUrl \
            >>"$work/azurite.log" 2>&1 &
    azurite_pid=$!
    container_url=""
    for _ in $(seq 300); do
        if container_url=$(node "$here/mint-sas.js" "$port" bench 2>/dev/null); then
            return
        fi
        sleep 0.2
    done
    echo "the storage emulator did not start; see $work/azurite.log" >&2
    exit 1
}

# Stops it the ordinary way: it saves its store as it closes.
stop_emulator() {
    kill "$azurite_pid"
    wait "$azurite_pid" 2>/dev/null || true
    azurite_pid=""
}

start_emulator
blob_url() { echo "${container_url%%\?*}/$1?${container_url#*\?}"; }

# rclone reaches the emulator through the same container SAS URL as the
# others, set in its environment only (its "endpoint" setting is a domain
# suffix, which an emulator's address is not).
export RCLONE_CONFIG="$work/rclone.conf"
: > "$RCLONE_CONFIG"
export RCLONE_CONFIG_QMB_TYPE=azureblob
export RCLONE_CONFIG_QMB_SAS_URL="$container_url"
export NO_PROXY='*'
export QM_BENCH_CONTAINER_URL="$container_url"   # for listing_bench: never on a command line

# The emulator's own CPU time so far (user + system, seconds): what a tool made it work.
emulator_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$azurite_pid/stat"; }

# timed NAME COMMAND...: runs it under /usr/bin/time; appends "NAME SECONDS RSS_KIB EMULATOR_CPU_S" to $work/times.
timed() {
    local name=$1 start end rss cpu_before
    shift
    cpu_before=$(emulator_cpu)
    start=$(date +%s.%N)
    if ! /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt"; then
        echo "$name failed:" >&2
        sed 's/sig=[^&[:space:]]*/sig=REDACTED/g' "$work/err.txt" | tail -n 5 >&2
        exit 1
    fi
    end=$(date +%s.%N)
    rss=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
    awk -v n="$name" -v a="$start" -v b="$end" -v r="$rss" -v c0="$cpu_before" -v c1="$(emulator_cpu)" \
        'BEGIN { printf "%s %.3f %d %.2f\n", n, b - a, r, c1 - c0 }' >> "$work/times"
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

rotated() {  # RUN TOOL...: the tools, rotated by RUN - 1
    local run=$1
    shift
    local tools=("$@") n=$# i
    for ((i = 0; i < n; i++)); do
        printf '%s ' "${tools[$(((i + run - 1) % n))]}"
    done
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "load at start (1, 5, 15 min): $(load); $(nproc) cores"
: > "$work/times"
bytes=$((size_mib * 1024 * 1024))
if ((size_mib > 0)); then
    echo "Writing ${size_mib} MiB of random bytes"
    head -c "$bytes" /dev/urandom > "$work/source.bin"
fi

#==============================================================================
upload() {  # TOOL RUN
    case $1 in
        ours)  timed "up.ours.$2" "$storage_bench" upload "$work/source.bin" "$(blob_url ours.bin)" ;;
        curl)  timed "up.curl.$2" curl -sS -f -o /dev/null -T "$work/source.bin" -H 'Expect:' \
                   -H 'x-ms-blob-type: BlockBlob' -H 'x-ms-version: 2021-08-06' "$(blob_url curl.bin)" ;;
        rclone)
            local line name flags
            while IFS= read -r line; do
                name=${line%% *}
                flags=${line#"$name"}
                # shellcheck disable=SC2086  # the flags split on purpose
                printf '%s=%s ' "$name" "$(timed "up.rclone[$name].$2" rclone copyto -I $flags "$work/source.bin" "qmb:bench/rclone-$name.bin")"
            done <<< "$RCLONE_UPLOAD_SETTINGS"
            ;;
    esac
}

download() {  # TOOL RUN
    rm -f "$work/down.bin"
    case $1 in
        ours)   timed "down.ours.$2" "$storage_bench" download "$(blob_url ours.bin)" "$work/down.bin" ;;
        curl)   timed "down.curl.$2" curl -sS -f -o "$work/down.bin" -H 'x-ms-version: 2021-08-06' "$(blob_url ours.bin)" ;;
        rclone) timed "down.rclone.$2" rclone copyto -I qmb:bench/ours.bin "$work/down.bin" ;;
    esac
    cmp -s "$work/source.bin" "$work/down.bin" || { echo "$1's download differs from the source" >&2; exit 1; }
}

((size_mib > 0)) && echo && echo "Upload and download, ${size_mib} MiB (seconds; rclone per setting)"
for run in $(seq "$((size_mib > 0 ? runs : 0))"); do
    order=$(rotated "$run" ours curl rclone)
    line="run $run [$order]: upload"
    for tool in $order; do line+=" $tool $(upload "$tool" "$run")"; done
    line+="; download"
    for tool in $order; do line+=" $tool $(download "$tool" "$run")"; done
    echo "$line"
done

# Each run's figures also go to the terminal as they come: a later failure
# leaves them readable.
(( size_mib > 0 )) && sed 's/^/  /' "$work/times"

#==============================================================================
listing_part() {  # the listing figures, when BLOBS > 0
    echo
    echo "Writing $blob_count blobs for the listing into the stopped emulator's store"
    stop_emulator
    seed_start=$(date +%s.%N)
    node "$here/seed-blobs.js" "$work/azurite" "$QM_AZURITE_ACCOUNT" bench "$list_prefix" "$blob_count"
    seed_end=$(date +%s.%N)
    start_emulator
    export RCLONE_CONFIG_QMB_SAS_URL="$container_url"
    export QM_BENCH_CONTAINER_URL="$container_url"
    awk -v a="$seed_start" -v b="$seed_end" -v c="$(date +%s.%N)" \
        'BEGIN { printf "  written in %.1f s; the emulator read its store again in %.1f s\n", b - a, c - b }'

    # The pages as the service sends them, for the listing without the network.
    page=$("$here/fetch-pages.sh" "$list_prefix" "$work/pages")
    listed=$(cat "$work/pages"/page-*.xml | grep -o '<Blob>' | wc -l)
    ((listed == blob_count)) || { echo "the emulator lists $listed blobs, not $blob_count" >&2; exit 1; }

    list() {  # TOOL RUN
        case $1 in
            ours)   timed "list.ours.$2" "$listing_bench" list "$list_prefix" ;;
            rclone) timed "list.rclone.$2" rclone lsf -R --files-only "qmb:bench/$list_prefix" ;;
            curl)   rm -rf "$work/curl-pages"
                    timed "list.curl.$2" "$here/fetch-pages.sh" "$list_prefix" "$work/curl-pages" ;;
        esac
    }

    echo
    echo "Listing $blob_count blobs, $page pages (seconds)"
    for run in $(seq "$runs"); do
        order=$(rotated "$run" ours rclone curl)
        line="run $run [$order]:"
        for tool in $order; do line+=" $tool $(list "$tool" "$run")"; done
        timed "saved.ours.$run" "$listing_bench" saved "$work/pages" "$list_prefix" >/dev/null
        line+="; ours over the saved pages: $(cat "$work/out.txt")"
        echo "$line"
    done
}
((blob_count > 0)) && listing_part

#==============================================================================
echo
echo "load at end (1, 5, 15 min): $(load)"
echo
awk -v bytes="$bytes" -v runs="$runs" -v blobs="$blob_count" '
    function mib(s) { return bytes / 1048576 / s }
    { split($1, p, "."); op = p[1]; run = p[length(p)]; tool = substr($1, length(op) + 2); tool = substr(tool, 1, length(tool) - length(run) - 1)
      t[op, tool, run] = $2; c[op, tool, run] = $4; if ($3 > rss[op, tool]) rss[op, tool] = $3; tools[op, tool] = 1
      if (!((op, tool) in cpu) || $4 < cpu[op, tool]) cpu[op, tool] = $4 }
    function best(op, tool,   r, b) { b = 0; for (r = 1; r <= runs; r++) if ((op, tool, r) in t && (b == 0 || t[op, tool, r] < b)) b = t[op, tool, r]; return b }
    function worst(op, tool,   r, b) { b = 0; for (r = 1; r <= runs; r++) if ((op, tool, r) in t && t[op, tool, r] > b) b = t[op, tool, r]; return b }
    function median(op, tool,   r, n, v, i, j, x) { n = 0; for (r = 1; r <= runs; r++) if ((op, tool, r) in t) v[++n] = t[op, tool, r]
        for (i = 2; i <= n; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    function rcloneBest(op, r,   k, s, b, parts) { b = 0; for (k in t) { split(k, parts, SUBSEP)
        if (parts[1] == op && parts[3] == r && parts[2] ~ /^rclone/ && (b == 0 || t[k] < b)) b = t[k] }
        return b }
    END {
      if (bytes > 0) {
        printf "Upload (best of %d; MiB/s, spread worst-best, peak RSS, least emulator CPU):\n", runs
        for (k in tools) { split(k, parts, SUBSEP); if (parts[1] == "up")
            printf "  %-22s %7.1f  (%.1f-%.1f)  %6.1f MiB  %5.1f s\n", parts[2], mib(best("up", parts[2])), mib(worst("up", parts[2])), mib(best("up", parts[2])), rss["up", parts[2]] / 1024, cpu["up", parts[2]] }
        for (r = 1; r <= runs; r++)
            printf "  run %d: ours/curl %.2f, ours/rclone best setting %.2f\n", r, t["up", "curl", r] / t["up", "ours", r], rcloneBest("up", r) / t["up", "ours", r]
        printf "Download (MiB/s best, median, peak RSS):\n"
        for (k in tools) { split(k, parts, SUBSEP); if (parts[1] == "down")
            printf "  %-8s best %7.1f  median %7.1f  (worst %.1f)  %6.1f MiB\n", parts[2], mib(best("down", parts[2])), mib(median("down", parts[2])), mib(worst("down", parts[2])), rss["down", parts[2]] / 1024 }
        printf "  ours/curl by median %.2f, by best %.2f; ours/rclone by median %.2f\n", median("down", "curl") / median("down", "ours"), best("down", "curl") / best("down", "ours"), median("down", "rclone") / median("down", "ours")
        for (r = 1; r <= runs; r++) printf "  run %d: ours/curl %.2f\n", r, t["down", "curl", r] / t["down", "ours", r]
      }
      if (blobs > 0) {
      }
    }' "$work/times"
