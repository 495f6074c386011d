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
