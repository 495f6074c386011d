#!/usr/bin/env bash
# A full sign-in with S256 PKCE against each provider fake, with the requests
# the plug-in makes: authorization, code exchange (Google and GitHub through
# the backend's token proxy), user information and refresh. Also: a missing
# or wrong verifier is refused, a code works once, refresh tokens rotate, and
# a user who denies comes back with access_denied.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
private_standins

control reset

# authorize PROVIDER CHALLENGE STATE: the authorization request; sets LOCATION.
authorize() {
    local p="$1" challenge="$2" state="$3" path params
    local redirect="--data-urlencode redirect_uri=$QM_REDIRECT_URI"
    case "$p" in
        google)    path=/google/o/oauth2/v2/auth
                   params=(--data-urlencode "client_id=$QM_GOOGLE_CLIENT_ID" $redirect -d response_type=code
                           --data-urlencode "scope=openid email profile" -d "state=$state" -d access_type=offline
                           -d "code_challenge=$challenge" -d code_challenge_method=S256 -d "prompt=select_account%20consent") ;;
        microsoft) path=/microsoft/common/oauth2/v2.0/authorize
                   params=(--data-urlencode "client_id=$QM_MICROSOFT_CLIENT_ID" -d response_type=code $redirect
                           --data-urlencode "scope=openid profile email offline_access User.Read" -d response_mode=query
                           -d "state=$state" -d "code_challenge=$challenge" -d code_challenge_method=S256 -d prompt=select_account) ;;
        github)    path=/github/login/oauth/authorize
                   params=(--data-urlencode "client_id=$QM_GITHUB_CLIENT_ID" -d response_type=code $redirect
                           --data-urlencode "scope=read:user user:email" -d "state=$state"
                           -d "code_challenge=$challenge" -d code_challenge_method=S256) ;;
        discord)   path=/discord/oauth2/authorize
                   params=(--data-urlencode "client_id=$QM_DISCORD_CLIENT_ID" -d response_type=code $redirect
                           --data-urlencode "scope=identify email" -d "state=$state"
                           -d "code_challenge=$challenge" -d code_challenge_method=S256 -d prompt=consent) ;;
    esac
    http GET "$B$path" -G "${params[@]}"
}

# exchange PROVIDER CODE VERIFIER (empty verifier: the field is left out).
exchange() {
    local p="$1" code="$2" verifier="$3"
    case "$p" in
        google|github)
            local json="{\"provider\":\"$p\",\"code\":\"$code\",${verifier:+\"code_verifier\":\"$verifier\",}"
            json+="\"redirect_uri\":\"$QM_REDIRECT_URI\",\"grant_type\":\"authorization_code\"}"
            http POST "$B/api/auth/token-exchange" -H 'Content-Type: application/json' --data-binary "$json" ;;
        microsoft|discord)
            local path=/discord/api/oauth2/token client_id="$QM_DISCORD_CLIENT_ID"
            [[ "$p" == microsoft ]] && path=/microsoft/common/oauth2/v2.0/token client_id="$QM_MICROSOFT_CLIENT_ID"
            http POST "$B$path" --data-urlencode "client_id=$client_id" -d grant_type=authorization_code \
                 --data-urlencode "code=$code" --data-urlencode "redirect_uri=$QM_REDIRECT_URI" \
                 ${verifier:+--data-urlencode "code_verifier=$verifier"} ;;
    esac
}

refresh() {  # PROVIDER REFRESH_TOKEN
    case "$1" in
        google)    http POST "$B/api/auth/token-exchange" -H 'Content-Type: application/json' \
                        --data-binary "{\"provider\":\"google\",\"refresh_token\":\"$2\",\"grant_type\":\"refresh_token\"}" ;;
        microsoft) http POST "$B/microsoft/common/oauth2/v2.0/token" --data-urlencode "client_id=$QM_MICROSOFT_CLIENT_ID" \
                        -d grant_type=refresh_token --data-urlencode "refresh_token=$2" \
                        --data-urlencode "scope=openid profile email offline_access User.Read" ;;
        discord)   http POST "$B/discord/api/oauth2/token" --data-urlencode "client_id=$QM_DISCORD_CLIENT_ID" \
                        -d grant_type=refresh_token --data-urlencode "refresh_token=$2" ;;
    esac
}

user_info() {  # PROVIDER ACCESS_TOKEN: sets STATUS, BODY and USER_ID
    local path
    case "$1" in
        google)    path=/google/oauth2/v2/userinfo ;;
        github)    path=/github/api/user ;;
        microsoft) path=/microsoft/graph/v1.0/me ;;
        discord)   path=/discord/api/users/@me ;;
    esac
    http GET "$B$path" -H "Authorization: Bearer $2" -H 'Accept: application/json' -H 'User-Agent: quillmere'
    USER_ID="$(field id)"
}

# sign_in_code PROVIDER CHALLENGE: a fresh authorization code; checks the state comes back.
sign_in_code() {
    local state
    state="$(random_hex 16)"
    authorize "$1" "$2" "$state"
    [[ "$STATUS" == 302 ]] || fail "$1 authorization answered $STATUS: $BODY"
    [[ "$LOCATION" == "$QM_REDIRECT_URI?"* ]] || fail "$1 redirected to $LOCATION"
    [[ "$(param "$LOCATION" state)" == "$state" ]] || fail "$1 did not pass the state back"
    param "$LOCATION" code
}

for p in google github microsoft discord; do
    mapfile -t pkce < <(node "$HELPER" pkce)
    verifier="${pkce[0]}" challenge="${pkce[1]}"
    mapfile -t other < <(node "$HELPER" pkce)

    code="$(sign_in_code "$p" "$challenge")"
    exchange "$p" "$code" "${other[0]}"
    expect_match "$STATUS $(field error)" '^40[01] invalid_grant$' "$p: a wrong verifier is refused"
    exchange "$p" "$code" "$verifier"
    expect_match "$(field error)" '^invalid_grant$' "$p: a code is used up by a failed exchange"

    code="$(sign_in_code "$p" "$challenge")"
    exchange "$p" "$code" ""
    expect_match "$STATUS $(field error)" '^40[01] invalid_request$' "$p: a missing verifier is refused"

    code="$(sign_in_code "$p" "$challenge")"
    exchange "$p" "$code" "$verifier"
    expect_eq "$STATUS" 200 "$p: the code and its verifier give tokens"
    access="$(field access_token)"
    expect_ne "$access" "" "$p: the answer holds an access token"

    user_info "$p" "$access"
    expect_eq "$STATUS" 200 "$p: user information with the token"
    expect_ne "$USER_ID" "" "$p: user information names the user"
    if [[ "$p" == github ]]; then
        http GET "$B/github/api/user/emails" -H "Authorization: Bearer $access" -H 'User-Agent: quillmere'
        expect_match "$BODY" '"primary":true,"verified":true' "github: the e-mail list has a primary verified address"
    fi
    exchange "$p" "$code" "$verifier"
    expect_eq "$(field error)" invalid_grant "$p: a code works only once"
    # The second exchange of a code revokes what the first one obtained.
    user_info "$p" "$access"
    expect_eq "$STATUS" 401 "$p: replaying a code revokes its tokens"
    user_info "$p" "not-a-token"
    expect_eq "$STATUS" 401 "$p: user information refuses an unknown token"

    if [[ "$p" != github ]]; then
        code="$(sign_in_code "$p" "$challenge")"
        exchange "$p" "$code" "$verifier"
        old="$(field refresh_token)"
        expect_ne "$old" "" "$p: the sign-in gives a refresh token"
        refresh "$p" "$old"
        expect_eq "$STATUS" 200 "$p: the refresh token gives new tokens"
        new="$(field refresh_token)"
        expect_ne "$new" "$old" "$p: the refresh token rotates"
        user_info "$p" "$(field access_token)"
        expect_eq "$STATUS" 200 "$p: the refreshed access token works"
        refresh "$p" "$old"
        expect_eq "$(field error)" invalid_grant "$p: a used refresh token is refused"
    fi
done

http GET "$B/google/o/oauth2/v2/auth" -G --data-urlencode "client_id=$QM_GOOGLE_CLIENT_ID" \
     --data-urlencode "redirect_uri=http://localhost:8080/callback" -d response_type=code \
     --data-urlencode "scope=openid email profile" -d state=s -d "code_challenge=${pkce[1]}" -d code_challenge_method=S256
expect_eq "$STATUS ${LOCATION}" "400 " "an unregistered redirect URI is refused without a redirect"

control configure '{"denyConsent":true}'
authorize discord "${pkce[1]}" deniedstate
expect_eq "$(param "$LOCATION" error) $(param "$LOCATION" state)" \
          "access_denied deniedstate" "a user who denies comes back with access_denied and the state"
