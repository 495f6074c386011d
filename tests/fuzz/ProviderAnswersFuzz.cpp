// The providers' and the token proxy's answers: any body reads to a result
// without a crash (however deeply it nests), and every result keeps the
// readers' promises.

#include "FuzzCheck.h"
#include "JsonFields.h"
#include "ProviderAnswers.h"

#include <limits>

namespace
{
namespace answers = auth::answers;

/** Whether the body, read as JSON, holds text as a string under "access_token". */
bool holdsAccessTokenString (const std::string& body, const std::string& text)
{
    // The body is decoded as UTF-8 and parsed by the project's JSON reader, so the token must
    // equal the parsed string value; a matching run of raw text elsewhere in the body, or a number
    // under "access_token", does not count.
    const auto json = backend::json::parse (juce::String::fromUTF8 (body.data(), static_cast<int> (body.size())));
    const auto token = json.getProperty ("access_token", juce::var());
    return token.isString() && token.toString().toStdString() == text;
}

// readsIdToken says whether the reader under test may fill idToken at all; in32Bits demands that
// expiresIn fit std::int32_t, so 2147483647 passes and 2147483648 breaks the check.
void checkTokens (const std::string& body, const OAuthResult& result, bool readsIdToken, bool in32Bits)
{
    // Success and a non-empty access token go together both ways: a success with an empty token
    // and a failure that carries one both break the property.
    fuzz::require (result.success == ! result.accessToken.empty(), "success exactly with an access token");
    fuzz::require (! result.success || holdsAccessTokenString (body, result.accessToken),
                   "an access token is the answer's own non-empty JSON string");
    fuzz::require (result.success == result.errorMessage.empty(), "a failure has a message, a success none");
    // Only failures are held empty here; a success may carry or omit a refresh token, an id token
    // and a lifetime.
    fuzz::require (result.success || (result.refreshToken.empty() && result.idToken.empty() && result.expiresIn == 0),
                   "a failure carries no token");
    fuzz::require (readsIdToken || result.idToken.empty(), "an id token only where it is read");
    if (in32Bits)
        fuzz::require (result.expiresIn >= std::numeric_limits<std::int32_t>::min()
                           && result.expiresIn <= std::numeric_limits<std::int32_t>::max(),
                       "a 32-bit lifetime stays in 32 bits");
}

void checkUser (const OAuthResult& result)
{
    // Unlike checkTokens, a success may still carry a message here; only a failure is required to
    // have one.
    fuzz::require (result.success == ! result.userId.empty(), "success exactly with a user id");
    fuzz::require (result.success || ! result.errorMessage.empty(), "a failure has a message");
    // A user answer keeps both token fields empty whatever its outcome.
    fuzz::require (result.accessToken.empty() && result.refreshToken.empty(), "a user answer carries no token");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto body = fuzz::textOf (data, size);

    // The same body goes through the form reader with each option flag set alone, and the checks
    // match them: the first run may read an id token, the second must keep its lifetime in 32
    // bits.
    checkTokens (body, answers::readFormTokenAnswer (body, { true, false }), true, false);
    checkTokens (body, answers::readFormTokenAnswer (body, { false, true }), false, true);

    const auto github = answers::readGitHubTokenAnswer (body);
    checkTokens (body, github, false, true);
    // GitHub's reader must leave these two fields empty and zero even when it succeeds, not only
    // on failure.
    fuzz::require (github.refreshToken.empty() && github.expiresIn == 0, "GitHub's token neither refreshes nor expires");

    const auto google = answers::readGoogleTokenAnswer (body);
    checkTokens (body, google, true, false);
    fuzz::require (google.userId.empty() && google.email.empty(), "a token answer carries no user");

    checkUser (answers::readGoogleUser (body));
    checkUser (answers::readGraphUser (body));
    checkUser (answers::readDiscordUser (body));

    const auto user = answers::readGitHubUser (body);
    // An unreadable user may still be a success elsewhere; here only its id and login must be
    // empty.
    fuzz::require (user.readable || (user.id.empty() && user.login.empty()), "an unreadable user has no fields");
    const auto email = answers::chooseGitHubEmail (body, "login");
    // "login" stands in as the login, so for any body the chosen address is never empty.
    fuzz::require (! email.empty(), "an empty address falls back to the login");
    const auto githubUser = answers::gitHubUserResult (user, body);
    checkUser (githubUser);
    // An unreadable user must fail with exactly this message, not merely any message.
    fuzz::require (user.readable || githubUser.errorMessage == "Invalid user info response", "an unreadable user fails as such");
    return 0;
}
