#pragma once

#include "OAuthResult.h"

#include <string>

namespace auth::answers
{
/*  Readers of what the providers' endpoints and the token proxy answer. Each
    takes the body as it came, whatever the HTTP status, and never throws. A
    body that is not a JSON object or array, or that nests deeper than the
    backend's reader allows, is not readable; an array reads as an object
    without any member. An access token is a non-empty JSON string under
    "access_token" (a number, flag, array, object or null there is none).
    Every token answer without an access token is a failure, whatever its
    status and whatever else it carries (a 5xx's {"message":...} above all),
    and a failure carries no token. Nothing here
    logs. Pure; any thread. */

/** The token proxy's answer for Google: "Invalid token response", the
    "error_description" of an error answer ("Unknown OAuth error" without
    one), "Missing access token in response", or the tokens. "expires_in" is
    the decimal number its text starts with, 3600 when absent. */
OAuthResult readGoogleTokenAnswer (const std::string& body);

/** Google's "/oauth2/v2/userinfo": "id", which must be a non-empty JSON
    string, and "email". Fails with "Invalid user info response" or "Missing
    user ID in response"; no tokens. */
OAuthResult readGoogleUser (const std::string& body);

/** What a form-encoded token endpoint's answer gives (Microsoft's and
    Discord's): "Invalid token response", the "error_description" of an error
    answer ("Unknown OAuth error" without one, or with an empty one), "Missing access token in
    response", or the tokens. "expires_in" is the decimal number its text
    starts with (0 when absent or without one); Discord's is held in 32 bits
    and its answers' "id_token" is not read. */
struct FormTokenRules
{
    bool readsIdToken = true;
    bool lifetimeIn32Bits = false;
};

OAuthResult readFormTokenAnswer (const std::string& body, FormTokenRules rules);

/** The token proxy's answer for GitHub: only "access_token" is read; no
    refresh token, no id token and a lifetime of 0, which means the token
    does not expire. */
OAuthResult readGitHubTokenAnswer (const std::string& body);

/** Microsoft Graph's "/v1.0/me": "id", and "userPrincipalName" or, when that
    is empty, "mail" as the e-mail. Fails with "Invalid user info response"
    or "Missing user ID in response"; no tokens. */
OAuthResult readGraphUser (const std::string& body);

/** Discord's "/api/users/@me": "id", and "email" or, when that is empty,
    "username" as the e-mail. Failures as readGraphUser. */
OAuthResult readDiscordUser (const std::string& body);

/** GitHub's "/user". */
struct GitHubUser
{
    bool readable = false;   // a JSON object or array
    std::string id;          // a number as its decimal digits
    std::string login;
};

GitHubUser readGitHubUser (const std::string& body);

/** The e-mail of the first element of GitHub's "/user/emails" that is both
    primary and verified; the login when there is none, when that element's
    address is empty, or when the answer is not a list. */
std::string chooseGitHubEmail (const std::string& emailsBody, const std::string& login);

/** Whether a token endpoint's answer refuses the grant for good: the
    provider says so with the error code OAuth gives an expired, revoked or
    otherwise invalid grant, "invalid_grant" (Google through the token proxy,
    Microsoft with its AADSTS number in the description, Discord), in an
    answer that is not a server failure (5xx). A status alone never does: a
    400 or 401 may name a bad request or client, which says nothing about the
    stored credential. Every other answer may pass with time. */
bool refusesGrant (int status, const std::string& body);

/** GitHub's user step as one result: "Invalid user info response" for an
    unreadable user; otherwise its id with the address chooseGitHubEmail picks
    from emailsBody, failing with "Missing user ID in response" without an
    id. No tokens. */
OAuthResult gitHubUserResult (const GitHubUser& user, const std::string& emailsBody);
} // namespace auth::answers
