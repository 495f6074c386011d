#!/usr/bin/env bash
# The demo's seeding runs through the backend's API as it stands: the demo
# account then holds what the demo's pages are meant to show.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
private_standins

control reset
node "$TESTS_DIR/../../tools/standins/seed-demo.js" > /dev/null || fail "the seeding script failed"
tester="$(issue_token google)"

api /api/projects/list "{$(creds google "$tester")}"
expect_eq "$(jget projects.length <<< "$BODY") $(jget projects.0.role <<< "$BODY") $(jget projects.1.role <<< "$BODY")" \
    "2 owner viewer" "one owned and one viewed project"
expect_eq "$(jget projects.0.memberCount <<< "$BODY")" 3 "the owned project has two members besides its owner"
api /api/projects/invitations "{$(creds google "$tester")}"
expect_eq "$(jget invitations.length <<< "$BODY")" 1 "one invitation is pending"
api /api/quickshare/list "{$(creds google "$tester")}"
expect_eq "$(jget shares.0.folderPath <<< "$BODY")" "Mix for Sam" "the QuickShare folder has a live link"
api /api/storage/sas "{$(creds google "$tester"),\"scope\":\"personal\",\"permissions\":\"read\"}"
http GET "$(jget sasUrl <<< "$BODY")&restype=container&comp=list"
expect_match "$BODY" "Drums/kick.wav" "personal storage holds the generated tones"

control reset
