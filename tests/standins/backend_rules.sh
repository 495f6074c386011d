#!/usr/bin/env bash
# The backend's rules that the plug-in's error handling depends on: unknown
# tokens get 401, a viewer writing gets 403, a taken name gets 409 and the
# request's conflict resolution is honoured, the quota is enforced; and the
# test controls (faults, request log) do what tests rely on.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
private_standins

control reset
owner="$(issue_token google)"
viewer="$(issue_token github '{"email":"viewer@quillmere.test","name":"Vera Viewer"}')"

api /api/user/initialize "{$(creds google not-a-token),\"email\":\"\",\"displayName\":\"\",\"pluginVersion\":\"0.7.6.1\"}"
expect_eq "$STATUS $(field error)" "401 Unauthorized" "an unknown token gets 401"
api /api/user/initialize "{$(creds discord "$owner"),\"email\":\"\",\"displayName\":\"\",\"pluginVersion\":\"0.7.6.1\"}"
expect_eq "$STATUS" 401 "a token is only good for its own provider"

# Key order and bytes as sent are what the request log returns.
http DELETE "$B/__test/requests"
raw=$'{\n  "oauthProvider": "google",\n  "oauthToken": "'"$owner"$'",\n  "email": "a@b.c",\n  "displayName": "",\n  "pluginVersion": "0.7.6.1"\n}'
api /api/user/initialize "$raw"
expect_eq "$STATUS" 200 "user initialisation"
http GET "$B/__test/requests?path=/api/user/initialize"
expect_eq "$(jget requests.0.body <<< "$BODY")" "$raw" "the request log keeps the body exactly as sent"

# --- a viewer may read a project but not write to it
api /api/projects/create "{$(creds google "$owner"),\"name\":\"Band\"}"
expect_eq "$STATUS" 201 "the owner creates a project"
project="$(field id)"
api /api/projects/invite "{$(creds google "$owner"),\"projectId\":\"$project\",\"email\":\"viewer@quillmere.test\",\"role\":\"viewer\"}"
expect_eq "$(field status)" pending "the invitation is pending"
api /api/projects/invitations "{$(creds github "$viewer")}"
invitation="$(field invitationToken)"
api /api/projects/accept-invite "{$(creds github "$viewer"),\"projectId\":\"$project\",\"invitationToken\":\"$invitation\"}"
expect_eq "$(field role)" viewer "the invited user accepts as viewer"

api /api/storage/sas "{$(creds github "$viewer"),\"scope\":\"project\",\"permissions\":\"read\",\"projectId\":\"$project\"}"
expect_eq "$STATUS" 200 "a viewer gets a read grant"
api /api/storage/sas "{$(creds github "$viewer"),\"scope\":\"project\",\"permissions\":\"write\",\"projectId\":\"$project\",\"blobPath\":\"a.wav\"}"
expect_eq "$STATUS" 403 "a viewer gets no write grant"
api /api/storage/delete-item "{$(creds github "$viewer"),\"scope\":\"project\",\"projectId\":\"$project\",\"path\":\"a.wav\",\"isFolder\":false}"
expect_eq "$STATUS" 403 "a viewer cannot delete"

# --- name conflicts and their resolutions
api /api/storage/sas "{$(creds google "$owner"),\"scope\":\"personal\",\"permissions\":\"write\",\"blobPath\":\"mix.wav\"}"
http PUT "$(field sasUrl)" -H 'x-ms-blob-type: BlockBlob' --data-binary 'abc'
expect_eq "$STATUS" 201 "the owner uploads a file"

copy() {  # DESTINATION_FOLDER [RESOLUTION]
    api /api/storage/copy "{$(creds google "$owner"),\"scope\":\"personal\",\"sourcePath\":\"mix.wav\",\"destinationFolder\":\"$1\",\"isFolder\":false${2:+,\"conflictResolution\":\"$2\"}}"
}
copy ""
expect_eq "$STATUS $(jget message <<< "$BODY")" "409 An item named \"mix.wav\" already exists in this location" \
          "a copy onto a taken name gets 409 with a message"
copy "" keepBoth
expect_eq "$STATUS $(field newPath)" "200 mix (1).wav" "keepBoth gives the copy a free name"
copy "old"
copy "old"
expect_eq "$STATUS" 409 "a copy into a folder that holds the name gets 409"
copy "old" replace
expect_eq "$STATUS $(field newPath) $(field itemsDeleted)" "200 old/mix.wav 1" "replace overwrites the taken name"
api /api/storage/move "{$(creds google "$owner"),\"scope\":\"personal\",\"sourcePath\":\"old\",\"destinationFolder\":\"old/inner\",\"isFolder\":true}"
expect_eq "$STATUS" 400 "a folder is not moved into itself"

# --- the quota
control configure '{"quotaMB":1,"usedMB":1}'
api /api/storage/sas "{$(creds google "$owner"),\"scope\":\"personal\",\"permissions\":\"write\",\"blobPath\":\"more.wav\"}"
expect_eq "$STATUS $(field error)" "403 Quota exceeded" "a full account gets no write grant"
copy "" keepBoth
expect_eq "$STATUS" 403 "a copy beyond the quota is refused"
api /api/storage/sas "{$(creds google "$owner"),\"scope\":\"personal\",\"permissions\":\"write\",\"blobPath\":\"empty folder/\"}"
expect_eq "$STATUS" 200 "a folder marker still gets a write grant"

# --- faults
control fault '{"path":"/api/health","status":503,"count":2}'
statuses=""
for _ in 1 2 3; do http GET "$B/api/health"; statuses+="$STATUS "; done
expect_eq "$statuses" "503 503 200 " "an injected status answers the next N requests"
control fault '{"path":"/api/health","drop":true}'
curl -s "$B/api/health" -o /dev/null && dropped=answered || dropped=dropped
expect_eq "$dropped" dropped "an injected drop closes the connection without an answer"
