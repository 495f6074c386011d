// Two host processes over the machine's one credential store (a private one:
// on Linux a keyring of its own, under Wine the prefix's Credential Manager)
// restoring together from one expired record, against the stand-in
// provider, which rotates refresh tokens and refuses a spent one. One
// refresh reaches the provider; the other process takes the record it left.

#include "RefreshedTokens.h"
#include "StandInControl.h"
#include "TempFolder.h"
#include "TokenStorage.h"
#include "UnixClock.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
constexpr const char* tokenPath = "/microsoft/common/oauth2/v2.0/token";

struct Probe
{
    juce::ChildProcess process;
    std::string output;
    juce::uint32 exitCode = 99;

    bool start (const juce::File& go)
    {
        return process.start (juce::StringArray { CREDENTIAL_REFRESH_PROBE_PATH, go.getFullPathName() });
    }

    void finish()
    {
        output = process.readAllProcessOutput().trim().toStdString();
        exitCode = process.getExitCode();
    }
};
} // namespace

TEST (CredentialAcrossProcesses, TwoProcessesRestoringFromOneExpiredRecordRefreshItOnceAndBothKeepItsToken)
{
    ASSERT_EQ (juce::SystemStats::getEnvironmentVariable ("QM_PRIVATE_CREDENTIAL_STORE", {}), "1")
        << "this test empties the credential store: it runs against a private one only";

    backendtests::StandInControl standIn;
    ASSERT_FALSE (standIn.getBaseUrl().empty());
    standIn.reset();

    const auto issued = standIn.issueToken ("microsoft");
    ASSERT_FALSE (issued.refreshToken.empty());
    ASSERT_FALSE (issued.userId.empty());

    TokenStorage store;
    store.deleteAllTokens();

    // Expired as it is saved.
    const auto now = auth::currentUnixSeconds();
    const StoredToken expired { issued.userId, issued.email, issued.accessToken, issued.refreshToken, {}, now,
                                OAuthProvider::microsoft };
    ASSERT_TRUE (store.saveToken (auth::tokensOfRecord (expired, now), OAuthProvider::microsoft));

    // Each refresh waits at the provider, so that the second process reads
    // the record while the first one's refresh is still under way.
    standIn.delayNext (tokenPath, 1500, 2);

    testsupport::TempFolder temp;
    const auto go = temp.root.getChildFile ("go");
    Probe first, second;
    ASSERT_TRUE (first.start (go));
    ASSERT_TRUE (second.start (go));
    ASSERT_TRUE (go.create());
    first.finish();
    second.finish();

    EXPECT_EQ (first.exitCode, 0u) << first.output;
    EXPECT_EQ (second.exitCode, 0u) << second.output;

    const auto refreshes = standIn.requestsTo (tokenPath);
    EXPECT_EQ (refreshes.size(), 1u) << "one refresh of the credential on the machine";

    const auto record = store.loadToken (OAuthProvider::microsoft);
    ASSERT_TRUE (record.has_value()) << "the credential is kept";
    EXPECT_NE (record->refreshToken, issued.refreshToken) << "the rotated refresh token is stored";
    EXPECT_NE (record->accessToken, issued.accessToken);
    EXPECT_EQ (record->userId, issued.userId);
    EXPECT_EQ (first.output, "renewed " + record->accessToken);
    EXPECT_EQ (second.output, "renewed " + record->accessToken);

    store.deleteAllTokens();
}
