// What an account deletion removes on this machine, driven without a window
// or a network: the account is its user and every provider's user of its
// address, never another person whose user name or login reads the same;
// and its log says what the removal of the application-data folder did.

#include "LocalAccountData.h"
#include "LogReader.h"
#include "SessionHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <linux/fs.h>
 #include <sys/ioctl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace accountdeletiontests
{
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

/** A file that a folder's removal cannot take while this object lives: on
    Windows it is held open, as a host holds a drag-cache copy it plays
    from; elsewhere an open file goes like any other, so it is marked
    immutable (as root) or its folder is made read-only (as anyone else). */
class UndeletableFile
{
public:
    explicit UndeletableFile (const juce::File& f) : file (f)
    {
        EXPECT_TRUE (file.create().wasOk());
       #if JUCE_WINDOWS
        stream = std::make_unique<juce::FileOutputStream> (file);
        held = stream->openedOk();
       #else
        immutable = setImmutable (true);
        readOnlyFolder = ! immutable && ::geteuid() != 0
                      && ::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0555) == 0;
        held = immutable || readOnlyFolder;
       #endif
    }

    ~UndeletableFile()
    {
       #if JUCE_WINDOWS
        stream.reset();
       #else
        if (immutable)
            setImmutable (false);
        if (readOnlyFolder)
            ::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0755);
       #endif
    }

    bool holds() const noexcept { return held; }

private:
    const juce::File file;
    bool held = false;
   #if JUCE_WINDOWS
    std::unique_ptr<juce::FileOutputStream> stream;
   #else
    bool immutable = false, readOnlyFolder = false;

    /** Sets or clears the file's immutable flag; whether that worked. */
    bool setImmutable (bool on) const
    {
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
        if (fd < 0)
            return false;

        int flags = 0;
        bool done = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close (fd);
        return done;
    }
   #endif
};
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

TEST (AccountDeletionCredentials, AreRemovedOnTheirCredentialsThreadsNeverOnTheMessageThread)
{
    testsupport::LogReader log;
    Harness h;
    h.storeGoogle (false);
    const auto gated = std::make_shared<GatedStore> (h.store);
    h.environment.credentialStore = gated;
    h.environment.credentialLocking = CredentialLocking::acrossProcesses();
    const backend::SignedInUser deleted ("google", "user-7", "seven@example.com", "stored-token");

    const auto startedAt = std::chrono::steady_clock::now();
    removeLocalAccountData (h.environment, deleted, false);
    EXPECT_LT (std::chrono::steady_clock::now() - startedAt, std::chrono::milliseconds (500))
        << "the deletion waited for the credential store";
    EXPECT_TRUE (h.credentialKept());

    gated->open();
    ASSERT_TRUE (h.clock->runPostedUntil ([&log] { return log.contains ("Account deleted while"); }));
    EXPECT_FALSE (h.credentialKept());
    EXPECT_TRUE (log.contains ("removed 1 of its stored credentials")) << log.text();
    for (const auto& thread : gated->threadsOfReads())
        EXPECT_NE (thread, std::this_thread::get_id()) << "the store was read on the message thread";
}

//==============================================================================
TEST (AccountDeletionCleanUp, LogsWhenPartOfTheApplicationDataFolderSurvives)
{
    Harness h;
    signedIn (h);
    const auto folder = h.environment.appDataFolder;
    ASSERT_TRUE (folder.getChildFile ("theme_state.txt").replaceWithText ("dark"));
    auto held = std::make_unique<UndeletableFile> (folder.getChildFile ("cache").getChildFile ("0123456789abcdef.wav"));
    if (! held->holds())
        GTEST_SKIP() << "no way to keep a file from being deleted here";

    testsupport::LogReader log;
    h.session->performAccountDeletionCleanup();

    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (folder.getChildFile ("theme_state.txt").exists()) << "the rest went";
    EXPECT_EQ (log.count ("Deleted app data directory"), 0);
    EXPECT_TRUE (log.contains ("Could not delete all of the app data directory: " + folder.getFullPathName().toStdString()
                               + " (files left: 1)"))
        << log.text();

    // Once nothing holds it, the next deletion takes it all and says so.
    held.reset();
    Harness next;
    next.environment.appDataFolder = folder;
    signedIn (next);
    next.session->performAccountDeletionCleanup();
    EXPECT_FALSE (folder.exists());
    EXPECT_TRUE (log.contains ("Deleted app data directory: " + folder.getFullPathName().toStdString()));
}
} // namespace accountdeletiontests
