// What an account deletion removes on this machine, driven without a window
// or a network: the account is its user and every provider's user of its
// address, never another person whose user name or login reads the same.

#include "LocalAccountData.h"
#include "SessionHarness.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sessiontest;

namespace
{
ScriptedProvider& providerOf (Harness& h, OAuthProvider provider)
{
    switch (provider)
    {
        case OAuthProvider::github:    return *h.github;
        case OAuthProvider::discord:   return *h.discord;
        case OAuthProvider::microsoft: return *h.microsoft;
        default:                       return *h.google;
    }
}

/** Signs session in with provider as userId, up to the pages. */
void signInWith (Harness& h, SessionController& session, OAuthProvider provider, const std::string& userId,
                 const std::string& email)
{
    session.onSignInClicked (provider);
    auto result = signedInAs ("token-of-" + userId, email);
    result.userId = userId;
    providerOf (h, provider).answer (result);
    h.clock->runPosted();
    h.backend->succeed (verifiedUser());
    ASSERT_EQ (session.getState(), SessionState::signedIn);
}

struct SameAccount
{
    const char* name;
    OAuthProvider deletedWith;
    const char* deletedEmail;
    OAuthProvider otherProvider;
    const char* otherEmail;
    bool otherSignedInElsewhere;    // in a second window, after the deleted user: the process session is theirs
    bool late;                      // the deletion's answer comes once the user has signed out
    bool otherIsTheAccount;         // its record goes, and its window signs out
    bool everythingGoes;            // the application-data folder with it
};

void PrintTo (const SameAccount& s, std::ostream* os) { *os << s.name; }

class OneAccountPerAddress : public testing::TestWithParam<SameAccount> {};

} // namespace

TEST_P (OneAccountPerAddress, DecidesWhichRecordsAndWindowsTheDeletionTakes)
{
    const auto& c = GetParam();
    Harness h;
    h.start();
    signInWith (h, *h.session, c.deletedWith, "user-7", c.deletedEmail);
    const auto deleted = h.session->getUser();

    RecordingView secondView;
    std::unique_ptr<SessionController> second;
    if (c.otherSignedInElsewhere)
    {
        second = std::make_unique<SessionController> (h.environment, SharedOAuthManagers { h.google, h.github, h.discord, h.microsoft },
                                                      h.backend, secondView, auth::RestoredSession {});
        second->start();
        signInWith (h, *second, c.otherProvider, "other-1", c.otherEmail);
    }
    else
    {
        auto other = signedInAs ("token-of-other-1", c.otherEmail);
        other.userId = "other-1";
        h.store->saveToken (other, c.otherProvider);
    }

    if (c.late)
    {
        h.session->performLogout();
        removeLocalAccountData (h.environment, *deleted, false);
    }
    else
    {
        h.session->performAccountDeletionCleanup();
    }
    h.clock->runPosted();

    EXPECT_EQ (h.store->records.count (c.deletedWith), 0u);
    EXPECT_EQ (h.store->records.count (c.otherProvider) == 0, c.otherIsTheAccount);
    EXPECT_EQ (h.environment.appDataFolder.exists(), ! c.everythingGoes);
    if (second != nullptr)
    {
        EXPECT_EQ (second->getState(), c.otherIsTheAccount ? SessionState::signedOut : SessionState::signedIn);
        EXPECT_EQ (secondView.pagesShow, ! c.otherIsTheAccount);
        EXPECT_EQ (h.processSession.valid, ! c.otherIsTheAccount);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, OneAccountPerAddress, testing::Values (
    SameAccount { "ItsAddressSignedInWithAnotherProviderElsewhere", OAuthProvider::google, "seven@example.com",
                  OAuthProvider::discord, "Seven@Example.com", true, false, true, true },
    SameAccount { "AnotherAddressSignedInElsewhere", OAuthProvider::google, "seven@example.com",
                  OAuthProvider::discord, "eight@example.com", true, false, false, false },
    SameAccount { "ALoginLikeItsUserName", OAuthProvider::discord, "bob",
                  OAuthProvider::github, "bob", false, false, false, true },
    SameAccount { "ItsAddressStoredForAnotherProviderWhenTheAnswerIsLate", OAuthProvider::google, "seven@example.com",
                  OAuthProvider::microsoft, "seven@example.com", false, true, true, false },
    SameAccount { "ALoginLikeItsUserNameWhenTheAnswerIsLate", OAuthProvider::discord, "bob",
                  OAuthProvider::github, "bob", false, true, false, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (AccountDeletionWindows, EndsAWindowStillRestoringTheAccount)
{
    Harness h;
    signedIn (h);
    h.google->holdRefreshes = true;

    // A second window of the account whose stored token had run out: its
    // refresh is under way when the account is deleted.
    h.storeGoogle (true);
    auth::RestoredSession restoring;
    restoring.restored = restoring.pendingRefresh = true;
    restoring.provider = "google";
    restoring.userId = "user-7";
    restoring.email = "seven@example.com";
    restoring.pendingRefreshToken = "refresh-7";
    RecordingView secondView;
    SessionController second (h.environment, SharedOAuthManagers { h.google, h.github, h.discord, h.microsoft },
                              h.backend, secondView, restoring);
    second.start();
    h.clock->runPosted();
    ASSERT_EQ (h.google->heldRefreshes.size(), 1u);

    h.session->performAccountDeletionCleanup();
    EXPECT_EQ (second.getState(), SessionState::signedOut);
    EXPECT_TRUE (secondView.ticking) << "its sign-in screen counts";

    h.google->answerHeldRefresh (signedInAs ("renewed"));
    h.clock->runPosted();
    EXPECT_EQ (second.getState(), SessionState::signedOut);
    EXPECT_TRUE (h.backend->waiting.empty()) << "the deleted account's session started";
    EXPECT_FALSE (h.processSession.valid);
}
