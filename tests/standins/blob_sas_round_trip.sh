#!/usr/bin/env bash
# Storage grants from the backend work against blob storage the way the
# plug-in uses them: a blob write grant uploads, a container read grant lists
# under the scope's prefix, a blob read grant downloads; a grant only allows
# what it says, and an expired grant is refused.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
private_standins

control reset
token="$(issue_token microsoft)"
blob_path="Session 1/take é 1.wav"
printf 'RIFF-not-really-a-wave-%s' "$RANDOM" > "$WORK/upload.bin"

sas() {  # PERMISSIONS [BLOB_PATH]: asks the backend for a grant; sets GRANT_URL and PREFIX
    api /api/storage/sas "{$(creds microsoft "$token"),\"scope\":\"personal\",\"permissions\":\"$1\"${2:+,\"blobPath\":\"$2\"}}"
    [[ "$STATUS" == 200 ]] || fail "grant answered $STATUS: $BODY"
    GRANT_URL="$(field sasUrl)"
    PREFIX="$(field prefix)"
}

upload() {  # GRANT_URL
    http PUT "$1" -H 'x-ms-blob-type: BlockBlob' -H 'Content-Type: application/octet-stream' --data-binary "@$WORK/upload.bin"
}

sas write "$blob_path"
expect_match "$BODY" '"expiresAt":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"' "a grant carries its expiry"
upload "$GRANT_URL"
expect_eq "$STATUS" 201 "a blob write grant uploads"

sas read
http GET "$GRANT_URL&restype=container&comp=list&prefix=$(node -e 'process.stdout.write(encodeURIComponent(process.argv[1]))' "$PREFIX")"
expect_eq "$STATUS" 200 "a container read grant lists"
expect_match "$BODY" "<Name>${PREFIX}${blob_path}</Name>" "the listing shows the blob under the scope's prefix"
container_read="$GRANT_URL"

upload "${container_read%%\?*}/$(node -e 'process.stdout.write(process.argv[1].split("/").map(encodeURIComponent).join("/"))' "${PREFIX}x.bin")?${container_read#*\?}"
expect_eq "$STATUS" 403 "a read grant does not write"

sas read "$blob_path"
http GET "$GRANT_URL"
expect_eq "$STATUS" 200 "a blob read grant downloads"
expect_eq "$BODY" "$(cat "$WORK/upload.bin")" "the download is what was uploaded"

control configure '{"sasLifetimeSeconds":-60}'
sas read "$blob_path"
http GET "$GRANT_URL"
expect_eq "$STATUS" 403 "an expired blob grant is refused"
sas read
http GET "$GRANT_URL&restype=container&comp=list"
expect_eq "$STATUS" 403 "an expired container grant is refused"
sas write "other.bin"
upload "$GRANT_URL"
expect_eq "$STATUS" 403 "an expired write grant does not upload"
