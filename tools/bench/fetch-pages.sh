#!/usr/bin/env bash
# Every page of a flat listing under PREFIX, one request after the other as
# the service's markers lead, saved as DIR/page-NNNN.xml: the pages as the
# service sends them, and a client that does nothing else with them.
#   QM_BENCH_CONTAINER_URL=... fetch-pages.sh PREFIX DIR
# The container SAS URL comes from the environment, never the command line.
# Prints the number of pages.
set -euo pipefail

prefix=$1 dir=$2
container_url=${QM_BENCH_CONTAINER_URL:?the container SAS URL is not set}
mkdir -p "$dir"
list_url="${container_url%%\?*}?${container_url#*\?}&restype=container&comp=list&prefix=$prefix"
marker="" page=0
while :; do
    url=$list_url
    [[ -n "$marker" ]] && url+="&marker=$marker"
    file="$dir/$(printf 'page-%04d.xml' "$page")"
    # The URL goes to curl through its configuration on standard input.
    printf 'url = "%s"\n' "$url" | curl -sS -f -o "$file" -H 'x-ms-version: 2021-08-06' -K -
    marker=$(grep -o '<NextMarker>[^<]*</NextMarker>' "$file" \
             | sed -E 's/<\/?NextMarker>//g' | jq -sRr @uri | sed 's/%0A$//') || marker=""
    page=$((page + 1))
    [[ -n "$marker" ]] || break
done
echo "$page"
