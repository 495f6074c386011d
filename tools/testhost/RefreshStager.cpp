// Stages and checks the stored sign-in of the test host's unload during a
// refresh, over the machine's real credential store (a private one only:
// QM_PRIVATE_CREDENTIAL_STORE=1, as tests/auth/run-with-keyring.sh and the
// Windows lane's Wine prefix give), against the stand-ins (QM_BACKEND_URL).
//
//   quillmere-refresh-stager stage HOLD_MS
//       resets the stand-ins, stores an expired Microsoft sign-in of the
//       stand-in's user, has the provider hold its next token answer for
//       HOLD_MS and prints the refresh token it stored
//   quillmere-refresh-stager check STORED_REFRESH_TOKEN rotated|unchanged
//       checks that the stored sign-in holds a rotated refresh token (the
//       refresh's answer was saved) or still the one staged, then empties
//       the store

#include "RefreshedTokens.h"
#include "StandInControl.h"
#include "TokenStorage.h"
#include "UnixClock.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr const char* tokenPath = "/microsoft/common/oauth2/v2.0/token";

int stage (int holdMs)
{
    backendtests::StandInControl standIn;
    if (standIn.getBaseUrl().empty())
    {
        std::fprintf (stderr, "stager: QM_BACKEND_URL is not set\n");
        return 2;
    }
    standIn.reset();

    const auto issued = standIn.issueToken ("microsoft");
    TokenStorage store;
    store.deleteAllTokens();

    // Expired as it is saved: the editor that opens refreshes it first.
    const auto now = auth::currentUnixSeconds();
    const StoredToken expired { issued.userId, issued.email, issued.accessToken, issued.refreshToken, {}, now,
                                OAuthProvider::microsoft };
    if (! store.saveToken (auth::tokensOfRecord (expired, now), OAuthProvider::microsoft))
    {
        std::fprintf (stderr, "stager: the credential store refused the staged sign-in\n");
        return 3;
    }

    standIn.delayNext (tokenPath, holdMs, 1);
    std::printf ("%s\n", issued.refreshToken.c_str());
    return 0;
}

int checkStored (const std::string& staged, const std::string& expected)
{
    TokenStorage store;
    const auto read = store.readToken (OAuthProvider::microsoft);
    store.deleteAllTokens();

    if (! read.found())
    {
        std::fprintf (stderr, "stager: no stored sign-in is left\n");
        return 1;
    }

    const bool rotated = read.record.refreshToken != staged;
    if (rotated != (expected == "rotated"))
    {
        std::fprintf (stderr, "stager: the stored refresh token is %s, expected %s\n",
                      rotated ? "rotated" : "the staged one", expected.c_str());
        return 1;
    }
    std::printf ("stager: the stored refresh token is %s, as expected\n", rotated ? "rotated" : "the staged one");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (juce::SystemStats::getEnvironmentVariable ("QM_PRIVATE_CREDENTIAL_STORE", {}) != "1")
    {
        std::fprintf (stderr, "stager: this empties the credential store; it runs against a private one only\n");
        return 2;
    }

    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "stage" && argc == 3)
        return stage (std::atoi (argv[2]));
    if (command == "check" && argc == 4)
        return checkStored (argv[2], argv[3]);

    std::fprintf (stderr, "usage: %s stage HOLD_MS | check STORED_REFRESH_TOKEN rotated|unchanged\n", argv[0]);
    return 2;
}
