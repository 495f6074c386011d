// Nothing secret reaches the log: not the caller's token (which travels only
// in request bodies), not e-mail addresses, and server text only as the
// redaction helper lets it through.

#include "BackendBaseUrl.h"
#include "BackendClient.h"
#include "LogRedaction.h"
#include "LogReader.h"
#include "LogText.h"
#include "LoopbackHttpServer.h"
#include "MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
using testsupport::LogReader;
using backendtests::LoopbackHttpServer;

// Seven calls each carry the access token and the address, and one carries the share token too.
// The server answers all of them with status 400.
TEST (LogSafety, TokensAddressesAndEchoedSecretsStayOutOfTheLog)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const std::string accessToken = "ya29.CALLER-ACCESS-TOKEN";
    const std::string shareToken = "SHARE-TOKEN-42";
    const std::string email = "alice.private@example.com";

    // The server echoes credentials back in its error texts.
    LoopbackHttpServer server ([&] (const auto&) {
        // The token is echoed twice: once inside the "error" text that the client logs, and once
        // in a separate field.
        return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::answer, 400,
            R"({"error": "rejected access_token=)" + accessToken + R"(", "oauthToken": ")" + accessToken + R"("})" };
    });
    backend::setBaseUrlForTesting (server.getBaseUrl());

    LogReader log;
    int answers = 0;
    {
        auto client = std::make_shared<BackendClient>();
        // Each call fails on the 400, so a count of seven means every call has logged its failure
        // before the log is read.
        const auto onError = [&] (const BackendClient::ErrorResponse&) { ++answers; };

        client->initializeUser ("google", accessToken, email, "", [] (const auto&) {}, onError);
        client->sendVerificationEmail ("google", accessToken, "usr_1", email, "", [] (bool) {}, onError);
        client->inviteMember ("google", accessToken, "p1", email, "editor", [] (const auto&) {}, onError);
        client->sendQuickShareEmail ("google", accessToken, shareToken, email, [] (bool) {}, onError);
        client->acceptInvite ("google", accessToken, "p1", shareToken, [] (const auto&) {}, onError);
        client->getSasToken ("google", accessToken, "personal", "read", "", [] (const auto&) {}, onError);
        client->updateStorageUsage ("google", accessToken, 1.0, [] (const auto&) {}, onError);

        ASSERT_TRUE (testsupport::pumpUntil ([&] { return answers == 7; }));
    }
    backend::setBaseUrlForTesting ({});

    const auto text = log.text();
    // Each search covers the whole captured log, and a failing check prints that log.
    EXPECT_EQ (text.find (accessToken), std::string::npos) << text;
    EXPECT_EQ (text.find (shareToken), std::string::npos) << text;
    EXPECT_EQ (text.find (email), std::string::npos) << text;

    // The lines themselves are still there, with the address masked.
    EXPECT_TRUE (log.contains ("Sending verification email to: a***@example.com"));
    EXPECT_TRUE (log.contains ("User initialization failed: "));
    EXPECT_TRUE (log.contains ("Failed to get SAS token: "));
}

TEST (LogSafety, LongServerTextIsCutInTheLog)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const std::string userId (20000, 'U');
    const std::string expiresAt (20000, 'E');

    LoopbackHttpServer server ([&] (const auto&) {
        return LoopbackHttpServer::Reply { LoopbackHttpServer::Action::answer, 200,
            R"({"userId": ")" + userId + R"(", "sasUrl": "https://acct.blob.core.windows.net/c", "expiresAt": ")"
                + expiresAt + R"("})" };
    });
    backend::setBaseUrlForTesting (server.getBaseUrl());

    testsupport::LogReader log;
    int answers = 0;
    {
        auto client = std::make_shared<BackendClient>();
        // Both callbacks count, so the wait ends whether the long reply is taken as success or as
        // an error.
        client->initializeUser ("google", "token", "a@example.com", "", [&] (const auto&) { ++answers; },
                                [&] (const auto&) { ++answers; });
        client->getSasToken ("google", "token", "personal", "read", "", [&] (const auto&) { ++answers; },
                             [&] (const auto&) { ++answers; });
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return answers == 2; }));
    }
    backend::setBaseUrlForTesting ({});

    // The expected cut is maxLoggedCharacters copies of the character, then a three-byte mark and
    // the number of bytes dropped. For instance, a cap of 100 would give "(19900 more bytes)".
    const auto cut = [] (char c) { return std::string (maxLoggedCharacters, c) + "\xE2\x80\xA6 ("
                                          + std::to_string (20000 - maxLoggedCharacters) + " more bytes)"; };
    EXPECT_TRUE (log.contains ("User initialized successfully: " + cut ('U')));
    EXPECT_TRUE (log.contains ("SAS token received, expires at: " + cut ('E')));
    // A run one longer than the cap must never appear, so no line holds more of either field than
    // the cut allows.
    EXPECT_FALSE (log.contains (std::string (maxLoggedCharacters + 1, 'U')));
    EXPECT_FALSE (log.contains (std::string (maxLoggedCharacters + 1, 'E')));
}

TEST (LogSafety, MaskedAddressesKeepOnlyTheirFirstAsciiCharacterAndDomain)
{
    // Keeps the first character only when it is ASCII. An empty local part or a non-ASCII first
    // byte leaves just "***" before the domain. Text without '@' becomes "***", and empty text
    // stays empty.
    EXPECT_EQ (backend::maskEmailForLog ("bob@studio.test"), "b***@studio.test");
    EXPECT_EQ (backend::maskEmailForLog ("@studio.test"), "***@studio.test");
    EXPECT_EQ (backend::maskEmailForLog ("\xC3\xA9lodie@studio.test"), "***@studio.test");
    EXPECT_EQ (backend::maskEmailForLog ("not-an-address"), "***");
    EXPECT_EQ (backend::maskEmailForLog (""), "");
}
} // namespace
