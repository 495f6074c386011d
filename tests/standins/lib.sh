# Sourced by the stand-in tests: settings, HTTP helpers and checks.
# Each check prints one line; the first failure ends the test with status 1.

set -euo pipefail

TESTS_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$TESTS_DIR/../../tools/standins/settings.sh"

B="$QM_BACKEND_URL"
HELPER="$TESTS_DIR/helper.js"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A free loopback port (free when asked: the stand-ins take it right after).
free_port() {
    node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{process.stdout.write(String(s.address().port));s.close();})'
}

# private_standins: starts stand-ins of this test's own, on free ports and in
# a run directory under $WORK, and points B and the settings at them; they
# stop when the test ends. The test then needs neither the shared stand-ins
# nor their lock, and runs beside the tests that take turns on those.
private_standins() {
    export QM_STANDINS_RUN_DIR="$WORK/run"
    QM_BACKEND_PORT="$(free_port)"
    QM_AZURITE_PORT="$(free_port)"
    export QM_BACKEND_PORT QM_AZURITE_PORT
    source "$QM_STANDINS_HOME/settings.sh"   # the URLs for these ports
    B="$QM_BACKEND_URL"
    trap '"$QM_STANDINS_HOME/stop.sh" > /dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
    "$QM_STANDINS_HOME/start.sh" > "$WORK/start.log" 2>&1 || { cat "$WORK/start.log" >&2; fail "the stand-ins of this test did not start"; }
}

expect_eq() {  # actual expected description
    [[ "$1" == "$2" ]] || fail "$3: expected '$2', got '$1'"
    echo "ok - $3"
}

expect_match() {  # text regex description
    [[ "$1" =~ $2 ]] || fail "$3: '$1' does not match /$2/"
    echo "ok - $3"
}

expect_ne() {  # actual unwanted description
    [[ "$1" != "$2" ]] || fail "$3: got '$1'"
    echo "ok - $3"
}

jget() {  # PATH, JSON on stdin: full JSON decoding, for nested or escaped values
    node "$HELPER" get "$1"
}

# field KEY [JSON]: the first "KEY" value in compact JSON (default: $BODY), a
# string without escapes or a bare number, true, false or null. The stand-ins
# answer compact JSON, and starting node for every check is slow.
field() {
    local json="${2-$BODY}" re_text="\"$1\":\"([^\"\\\\]*)\"" re_bare="\"$1\":(-?[0-9][0-9.eE+-]*|true|false|null)"
    if [[ "$json" =~ $re_text || "$json" =~ $re_bare ]]; then
        printf '%s' "${BASH_REMATCH[1]}"
    fi
}

# param URL NAME: the decoded value of a query parameter.
param() {
    local query="${1#*\?}" pair value
    IFS='&' read -ra pairs <<< "$query"
    for pair in "${pairs[@]}"; do
        if [[ "${pair%%=*}" == "$2" ]]; then
            value="${pair#*=}"
            value="${value//+/ }"
            printf '%b' "${value//%/\\x}"
            return
        fi
    done
}

random_hex() {  # BYTES
    od -An -tx1 -N"$1" /dev/urandom | tr -d ' \n'
}

# http METHOD URL [curl options...]: sets STATUS and BODY, and LOCATION for redirects.
http() {
    local method="$1" url="$2"
    shift 2
    local meta
    meta="$(curl -sS -X "$method" -o "$WORK/body" -w '%{http_code} %{redirect_url}' "$@" "$url")"
    STATUS="${meta%% *}"
    LOCATION="${meta#* }"
    BODY="$(cat "$WORK/body")"
}

# api PATH JSON: a backend call as the plug-in makes it.
api() {
    http POST "$B$1" -H 'Content-Type: application/json' --data-binary "$2"
}

control() {  # PATH [JSON]
    local body="${2-}"
    http POST "$B/__test/$1" -H 'Content-Type: application/json' --data-binary "${body:-"{}"}"
    [[ "$STATUS" == 200 ]] || fail "test control $1 answered $STATUS: $BODY"
}

# issue_token PROVIDER [USER_JSON]: prints an access token for a signed-in user.
issue_token() {
    control issue-token "{\"provider\":\"$1\"${2:+,\"user\":$2}}"
    field access_token
}

# creds PROVIDER TOKEN: the two keys every backend request starts with.
creds() {
    echo "\"oauthProvider\":\"$1\",\"oauthToken\":\"$2\""
}
