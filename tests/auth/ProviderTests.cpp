#include "AppDataDirectory.h"
#include "BackendBaseUrl.h"
#include "BrowserLauncher.h"
#include "CallbackServer.h"
#include "CrossProcessLock.h"
#include "DiscordClientSecret.h"
#include "DiscordOAuth.h"
#include "FakeCredentialStore.h"
#include "LogReader.h"
#include "MessagePump.h"
#include "ModuleThreads.h"
#include "OAuthManager.h"
#include "PollUntil.h"
#include "ProcessSession.h"
#include "ProviderHosts.h"
#include "TokenStorage.h"
#include "LoopbackListener.h"
#include "TempFolder.h"
#include "UnixClock.h"
#include "WholeFile.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
using testsupport::LogReader;
using testsupport::pumpUntil;

struct ProviderCase
{
    OAuthProvider provider;
    const char* name;
    const char* className;
};

const ProviderCase allProviders[] = {
    { OAuthProvider::google,    "Google",    "GoogleOAuth" },
    { OAuthProvider::microsoft, "Microsoft", "MicrosoftOAuth" },
    { OAuthProvider::github,    "GitHub",    "GitHubOAuth" },
    { OAuthProvider::discord,   "Discord",   "DiscordOAuth" },
};

bool isTimerRunning (OAuthManager& provider)
{
    auto* timer = dynamic_cast<juce::Timer*> (&provider);
    return timer != nullptr && timer->isTimerRunning();
}

void PrintTo (const ProviderCase& c, std::ostream* os) { *os << c.className; }

class Providers : public testing::TestWithParam<ProviderCase> {};

TEST_P (Providers, FactoryBuildsTheProviderThatNamesItselfAndStartsNothing)
{
    const auto provider = createOAuthManager (GetParam().provider);
    ASSERT_NE (provider, nullptr);
    EXPECT_EQ (provider->getProviderType(), GetParam().provider);
    EXPECT_EQ (provider->getProviderName(), GetParam().name);
    EXPECT_FALSE (isTimerRunning (*provider));
}

TEST_P (Providers, ConstructionAndDestructionLogTheirFirstAndLastLines)
{
    const std::string className = GetParam().className;
    const LogReader log;

    // Discord's secret is loaded on a thread of its own, which logs when it
    // finds none: the load ends with its provider, so that line, if it
    // comes, comes before the destructor's.
    createOAuthManager (GetParam().provider).reset();

    const auto lines = log.lines();
    ASSERT_GE (lines.size(), 3u);
    EXPECT_EQ (lines.front(), "[INFO ] " + className + " constructor");
    EXPECT_EQ (log.linesContaining (className + " destructor called").size(), 1u);
    EXPECT_EQ (lines.back(), "[INFO ] " + className + " destructor finished");
}

TEST_P (Providers, RefreshAnswersOnceOnALaterTurnOfTheMessageLoop)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto provider = createOAuthManager (GetParam().provider);

    int calls = 0;
    OAuthResult result;
    result.success = true;
    provider->refreshAccessToken ("refresh", [&] (const OAuthResult& r) { ++calls; result = r; });
    EXPECT_EQ (calls, 0) << "never inside the call";

    ASSERT_TRUE (pumpUntil ([&] { return calls > 0; }));
    testsupport::pumpFor (std::chrono::milliseconds (100));
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (result.success);
    EXPECT_FALSE (result.errorMessage.empty());
    EXPECT_TRUE (result.accessToken.empty());
}

TEST_P (Providers, SignInFailsOnALaterTurnOfTheMessageLoopOnlyForItsLastCaller)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    // A browser that cannot be opened fails the sign-in.
    auth::setBrowserLauncherForTesting ([] (const std::string&) { return false; });
    struct RestoreBrowser { ~RestoreBrowser() { auth::setBrowserLauncherForTesting ({}); } } restoreBrowser;

    auto provider = createOAuthManager (GetParam().provider);

    int replacedCalls = 0, calls = 0;
    OAuthResult result;
    result.success = true;
    provider->authenticate ([&] (const OAuthResult&) { ++replacedCalls; });
    provider->authenticate ([&] (const OAuthResult& r) { ++calls; result = r; });
    EXPECT_EQ (calls, 0) << "never inside the call";

    ASSERT_TRUE (pumpUntil ([&] { return calls > 0; }));
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (replacedCalls, 0);
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.errorMessage, "Could not open the web browser for the sign-in.");
    EXPECT_FALSE (isTimerRunning (*provider));

    // A sign-in outlived by its provider ends silently. Another provider's
    // sign-in, started later, shows when the first one's turn has passed.
    int abandonedCalls = 0, witnessCalls = 0;
    provider->authenticate ([&] (const OAuthResult&) { ++abandonedCalls; });
    provider.reset();

    const auto witness = createOAuthManager (GetParam().provider);
    witness->authenticate ([&] (const OAuthResult&) { ++witnessCalls; });
    ASSERT_TRUE (pumpUntil ([&] { return witnessCalls > 0; }));
    EXPECT_EQ (abandonedCalls, 0);
}

TEST_P (Providers, APortHeldByAnotherProgramFailsTheSignInWithoutOpeningTheBrowser)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    platform::ListenError error {};
    const auto holder = platform::LoopbackListener::open (8080, error);
    ASSERT_NE (holder, nullptr) << "the callback port must be free for this test";

    // The program holding the port would get the redirect, code and all.
    std::atomic<int> launches { 0 };
    auth::setBrowserLauncherForTesting ([&] (const std::string&) { ++launches; return true; });
    struct RestoreBrowser { ~RestoreBrowser() { auth::setBrowserLauncherForTesting ({}); } } restoreBrowser;

    const auto provider = createOAuthManager (GetParam().provider);
    int calls = 0;
    OAuthResult result;
    result.success = true;
    provider->authenticate ([&] (const OAuthResult& r) { ++calls; result = r; });

    ASSERT_TRUE (pumpUntil ([&] { return calls > 0; }));
    EXPECT_EQ (launches.load(), 0);
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.errorMessage, auth::portInUseMessage (8080));
    EXPECT_FALSE (isTimerRunning (*provider));
}

INSTANTIATE_TEST_SUITE_P (Auth, Providers, testing::ValuesIn (allProviders),
                          [] (const auto& info) { return std::string (info.param.name); });

/** A refresh sent where nothing answers (a loopback port just let go):
    its failure says that no answer came, which the session tells the user
    as a provider it could not reach. */
class ARefreshWithoutAnAnswer : public testing::TestWithParam<ProviderCase> {};

TEST_P (ARefreshWithoutAnAnswer, FailsAsUnanswered)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    platform::ListenError error {};
    auto released = platform::LoopbackListener::open (0, error);
    ASSERT_NE (released, nullptr);
    const auto nowhere = "http://127.0.0.1:" + std::to_string (released->getPort());
    released.reset();

    backend::setBaseUrlForTesting (nowhere);
    auth::setProviderBaseUrlForTesting (nowhere);
    struct RestoreAddresses
    {
        ~RestoreAddresses() { backend::setBaseUrlForTesting ({}); auth::setProviderBaseUrlForTesting ({}); }
    } restoreAddresses;

    const auto provider = createOAuthManager (GetParam().provider);
    int calls = 0;
    OAuthResult result;
    provider->refreshAccessToken ("refresh", [&] (const OAuthResult& r) { ++calls; result = r; });

    ASSERT_TRUE (pumpUntil ([&] { return calls > 0; }, std::chrono::seconds (30)));
    EXPECT_FALSE (result.success);
    EXPECT_FALSE (result.refusedForGood);
    EXPECT_TRUE (result.unanswered) << result.errorMessage;
}

// GitHub's sign-ins do not refresh.
INSTANTIATE_TEST_SUITE_P (Auth, ARefreshWithoutAnAnswer, testing::Values (allProviders[0], allProviders[1], allProviders[3]),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (BrowserStart, RunsOffTheMessageThreadAndTheSignInNeverWaitsForIt)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    // A shell that keeps its caller while the browser starts. The launcher
    // may outlive the test: what it writes to is its own.
    struct Seen
    {
        std::atomic<bool> started { false };
        std::atomic<bool> onMessageThread { true };
    };
    const auto seen = std::make_shared<Seen>();
    auth::setBrowserLauncherForTesting ([seen] (const std::string&)
    {
        seen->onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        std::this_thread::sleep_for (std::chrono::seconds (2));
        seen->started = true;
        return true;
    });
    struct RestoreBrowser { ~RestoreBrowser() { auth::setBrowserLauncherForTesting ({}); } } restoreBrowser;

    const auto provider = createOAuthManager (OAuthProvider::google);
    const auto began = std::chrono::steady_clock::now();
    provider->authenticate ([] (const OAuthResult&) {});
    EXPECT_LT (std::chrono::steady_clock::now() - began, std::chrono::milliseconds (1500)) << "the sign-in waited for the browser";

    ASSERT_TRUE (pumpUntil ([&] { return seen->started.load(); }));
    EXPECT_FALSE (seen->onMessageThread.load());
    EXPECT_TRUE (isTimerRunning (*provider)) << "the sign-in goes on waiting for its callback";
}

TEST (ProviderFactory, RefusesProvidersWithoutAnImplementation)
{
    const std::pair<int, const char*> cases[] = {
        { 4, "Apple OAuth not yet implemented" },
        { 5, "Facebook OAuth not yet implemented" },
        { 6, "Unknown OAuth provider" },
        { -1, "Unknown OAuth provider" },
    };

    for (const auto& [value, message] : cases)
    {
        try
        {
            createOAuthManager (static_cast<OAuthProvider> (value));
            ADD_FAILURE() << "no exception for " << value;
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), message);
        }
    }
}

TEST (ProviderFactory, GitHubRefusesRefreshWithItsOwnMessage)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto github = createOAuthManager (OAuthProvider::github);
    std::string message;
    github->refreshAccessToken ("", [&] (const OAuthResult& r) { message = r.errorMessage; });
    ASSERT_TRUE (pumpUntil ([&] { return ! message.empty(); }));
    EXPECT_EQ (message, "GitHub OAuth does not support refresh tokens for this flow");
}

struct ValidityCase
{
    OAuthProvider provider;
    const char* token;
    bool relativeToNow;         // expiresAt is now + seconds, else seconds itself
    std::int64_t seconds;
    bool valid;
};

void PrintTo (const ValidityCase& c, std::ostream* os)
{
    *os << TokenStorage::providerToString (c.provider) << " token \"" << c.token << "\" expiresAt "
        << (c.relativeToNow ? "now + " : "") << c.seconds;
}

class TokenValidity : public testing::TestWithParam<ValidityCase> {};

TEST_P (TokenValidity, FollowsEachProvidersOwnRule)
{
    const auto& c = GetParam();
    const auto expiresAt = c.relativeToNow ? auth::currentUnixSeconds() + c.seconds : c.seconds;
    EXPECT_EQ (createOAuthManager (c.provider)->isTokenValid (c.token, expiresAt), c.valid);
}

// Margins stay several seconds clear of each rule's edge, so a second that
// ticks over during the test cannot change the answer.
INSTANTIATE_TEST_SUITE_P (Auth, TokenValidity, testing::Values (
    ValidityCase { OAuthProvider::google,    "t", true,  310,  true },
    ValidityCase { OAuthProvider::google,    "t", true,  290,  false },
    ValidityCase { OAuthProvider::google,    "",  true,  400,  true },   // the token is not looked at
    ValidityCase { OAuthProvider::microsoft, "t", true,  5,    true },
    ValidityCase { OAuthProvider::microsoft, "t", true,  -5,   false },
    ValidityCase { OAuthProvider::microsoft, "",  true,  100,  false },
    ValidityCase { OAuthProvider::microsoft, "t", false, 0,    false },
    ValidityCase { OAuthProvider::discord,   "t", true,  5,    true },
    ValidityCase { OAuthProvider::discord,   "t", false, 0,    false },
    ValidityCase { OAuthProvider::discord,   "",  true,  100,  false },
    ValidityCase { OAuthProvider::github,    "t", false, 0,    true },    // never expires
    ValidityCase { OAuthProvider::github,    "t", false, -5,   true },
    ValidityCase { OAuthProvider::github,    "",  false, 0,    false },
    ValidityCase { OAuthProvider::github,    "t", true,  5,    true },
    ValidityCase { OAuthProvider::github,    "t", true,  -5,   false }));

enum class SecretStore { answers, refusesTheWrite, refusesTheRemoval };

struct SecretFileCase
{
    const char* name;
    const char* fileContent;    // null: no file
    const char* storedBefore;   // null: nothing stored
    SecretStore store;
    bool warns;
    const char* storedAfter;    // null: nothing stored
    bool fileKept;
    const char* logged;         // the line saying what happened; null: none asked for
};

void PrintTo (const SecretFileCase& c, std::ostream* os) { *os << c.name; }

/** Discord's client secret against the in-memory credential store this test
    program links in place of the system's (FakeCredentialStore.h): no case
    reads or writes the store of the machine running the tests. */
class DiscordSecretFile : public testing::Test
{
protected:
    const juce::File folder = getAppDataDirectory();
    const juce::File file = folder.getChildFile ("discord_client_secret.txt");

    void SetUp() override
    {
        fakestore::reset();
        file.deleteFile();
    }

    void TearDown() override
    {
        file.deleteFile();
        fakestore::reset();
    }
};

/** The secret file holding a text, beside what the store holds. */
class DiscordSecret : public DiscordSecretFile, public testing::WithParamInterface<SecretFileCase> {};

TEST_P (DiscordSecret, MovesFromTheFileIntoTheStoreAndIsNeverLogged)
{
    const auto& c = GetParam();
    if (c.storedBefore != nullptr)
        fakestore::credentials()[auth::discordClientSecretCredential] = c.storedBefore;
    if (c.fileContent != nullptr)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (c.fileContent));
    }
    if (c.store == SecretStore::refusesTheWrite)
        fakestore::refuseWrite (1);
    if (c.store == SecretStore::refusesTheRemoval)
        fakestore::failEvery (fakestore::Operation::remove, auth::discordClientSecretCredential);

    const LogReader log;
    ASSERT_TRUE (DiscordOAuth().waitForClientSecret (10000));

    EXPECT_EQ (log.linesContaining ("[WARN ] Discord client secret not found").size(), c.warns ? 1u : 0u);
    EXPECT_FALSE (log.contains ("s3cr3t"));
    EXPECT_EQ (file.existsAsFile(), c.fileKept) << "the file goes once its content is in the store, and only then";
    if (c.logged != nullptr)
    {
        EXPECT_EQ (log.linesContaining (c.logged).size(), 1u) << log.text();
    }

    const auto& stored = fakestore::credentials();
    if (c.storedAfter == nullptr)
        EXPECT_EQ (stored.count (auth::discordClientSecretCredential), 0u);
    else
        EXPECT_EQ (stored.at (auth::discordClientSecretCredential), c.storedAfter);
}

INSTANTIATE_TEST_SUITE_P (Auth, DiscordSecret, testing::Values (
    SecretFileCase { "NothingAnywhere",       nullptr,            nullptr,      SecretStore::answers,         true,  nullptr,        false, nullptr },
    SecretFileCase { "StoredOnly",            nullptr,            "s3cr3t old", SecretStore::answers,         false, "s3cr3t old",   false, nullptr },
    SecretFileCase { "BlankFileRemovesIt",    " \r\n\t",         "s3cr3t old", SecretStore::answers,         true,  nullptr,        false,
                     "[INFO ] Blank discord_client_secret.txt deleted; the stored Discord client secret removed" },
    SecretFileCase { "BlankFileNothingStored", "\n",              nullptr,      SecretStore::answers,         true,  nullptr,        false,
                     "[INFO ] Blank discord_client_secret.txt deleted; no Discord client secret was stored" },
    // The old secret stays in the store: the file stays too, so the next
    // start tries again instead of taking the old secret up.
    SecretFileCase { "BlankFileKeptWhenTheStoreKeepsTheSecret", " ", "s3cr3t old", SecretStore::refusesTheRemoval, true, "s3cr3t old", true,
                     "[ERROR] The stored Discord client secret could not be removed; blank discord_client_secret.txt is kept" },
    SecretFileCase { "FileReplacesStored",    "  s3cr3t value\n", "s3cr3t old", SecretStore::answers,         false, "s3cr3t value", false,
                     "[INFO ] Discord client secret moved from discord_client_secret.txt to the credential store" },
    SecretFileCase { "RefusedWriteKeepsFile", "s3cr3t value",     "s3cr3t old", SecretStore::refusesTheWrite, false, "s3cr3t old",   true,
                     "[WARN ] Discord client secret could not be moved to the credential store" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (DiscordSecretFile, AFileThatCannotBeReadKeepsTheStoredSecretAndTheFile)
{
    if (! testsupport::makeUnreadableFile (file))
        GTEST_SKIP() << "no unreadable file can be made here";
    fakestore::credentials()[auth::discordClientSecretCredential] = "s3cr3t old";
    const LogReader log;

    EXPECT_EQ (auth::loadDiscordClientSecret (folder), "s3cr3t old");

    EXPECT_EQ (fakestore::credentials()[auth::discordClientSecretCredential], "s3cr3t old") << "read as blank: deleted";
    EXPECT_TRUE (file.isSymbolicLink()) << "the file went";
    EXPECT_EQ (log.linesContaining ("[WARN ] discord_client_secret.txt could not be read").size(), 1u) << log.text();
}

TEST_F (DiscordSecretFile, ProcessesStartingAtOnceAllEndWithTheSecretStored)
{
    // Each round, several starts race over one new file, as host processes
    // that load the plug-in at the same moment do: one moves it into the
    // store; none may take the file vanishing under it for a blank one.
    constexpr int starts = 6, rounds = 40;
    for (int round = 0; round < rounds; ++round)
    {
        ASSERT_TRUE (folder.createDirectory() && file.replaceWithText ("s3cr3t new"));
        fakestore::credentials().erase (auth::discordClientSecretCredential);

        std::atomic<int> waiting { starts };
        std::vector<std::string> secrets (starts);
        std::vector<std::thread> threads;
        for (int i = 0; i < starts; ++i)
            threads.emplace_back ([&, i]
            {
                for (--waiting; waiting.load() > 0;)
                    std::this_thread::yield();
                secrets[static_cast<size_t> (i)] = auth::loadDiscordClientSecret (folder);
            });
        for (auto& t : threads)
            t.join();

        ASSERT_EQ (fakestore::credentials()[auth::discordClientSecretCredential], "s3cr3t new") << "round " << round;
        ASSERT_FALSE (file.exists()) << "round " << round;
        for (const auto& secret : secrets)
            ASSERT_EQ (secret, "s3cr3t new") << "round " << round;
    }
}

/** What keeps the Discord provider's secret load running when the provider goes. */
enum class LoadHeldBy
{
    theSecretFilesLock,         // another holder of the file's lock
    theStore,                   // a store call that does not answer
    theStoreAfterTheModulesEnd  // the same, the module's end having let the load go first
};

struct SecretLoadEndCase
{
    const char* name;
    LoadHeldBy heldBy;
    bool letGoSaid;     // the provider's end says it let its load go
};

void PrintTo (const SecretLoadEndCase& c, std::ostream* os) { *os << c.name; }

/** A provider's end ends its secret load, waiting for it within a bound, so
    that nothing of the load is logged after the provider's last line. */
class DiscordSecretLoadAtItsProvidersEnd : public DiscordSecretFile, public testing::WithParamInterface<SecretLoadEndCase> {};

TEST_P (DiscordSecretLoadAtItsProvidersEnd, LogsNothingAfterTheProvidersLastLine)
{
    const auto& c = GetParam();
    auto& threads = backend::ModuleThreads::getInstance();
    ASSERT_EQ (threads.getRunningCount(), 0) << "an earlier case's thread still runs";

    std::unique_ptr<platform::CrossProcessLock> elsewhere;
    if (c.heldBy == LoadHeldBy::theSecretFilesLock)
    {
        // A secret it would move, were it not stopped.
        ASSERT_TRUE (folder.createDirectory() && file.replaceWithText ("s3cr3t"));
        elsewhere = platform::CrossProcessLock::acquire (wholefile::lockNameFor (file), std::chrono::seconds (1));
        ASSERT_NE (elsewhere, nullptr);
    }
    else
    {
        fakestore::holdEvery (fakestore::Operation::read, auth::discordClientSecretCredential);
    }

    const LogReader log;
    auto provider = createOAuthManager (OAuthProvider::discord);
    if (c.heldBy != LoadHeldBy::theSecretFilesLock)
    {
        ASSERT_TRUE (fakestore::waitUntilHeld (1));
    }
    if (c.heldBy == LoadHeldBy::theStoreAfterTheModulesEnd)
    {
        EXPECT_EQ (threads.drain (std::chrono::milliseconds (100)), 1);
    }

    provider.reset();

    // Whatever still holds the load lets it go; it ends by itself. A load
    // still waiting for the lock would take it now and move the secret.
    elsewhere.reset();
    fakestore::release();
    ASSERT_TRUE (testsupport::pollUntil ([&] { return threads.getRunningCount() == 0; }, std::chrono::seconds (10)));

    const auto lines = log.lines();
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines.back(), "[INFO ] DiscordOAuth destructor finished") << log.text();
    EXPECT_EQ (log.count ("Discord client secret not found"), 0) << "a load stopped unread said it found nothing";
    EXPECT_EQ (log.count ("discord_client_secret.txt"), 0) << "a stopped load went on to the file";
    if (c.heldBy == LoadHeldBy::theSecretFilesLock)
    {
        EXPECT_TRUE (file.existsAsFile()) << "a stopped load took the file";
    }
    EXPECT_EQ (log.count ("its load did not end within"), c.letGoSaid ? 1 : 0) << log.text();
}

INSTANTIATE_TEST_SUITE_P (Auth, DiscordSecretLoadAtItsProvidersEnd, testing::Values (
    SecretLoadEndCase { "WaitingForTheFilesLock",        LoadHeldBy::theSecretFilesLock,         false },
    SecretLoadEndCase { "InAStoreCallThatDoesNotAnswer", LoadHeldBy::theStore,                   true },
    // The module's end has waited for it already: no second wait, as its
    // provider may go in a static's destructor then.
    SecretLoadEndCase { "LetGoByTheModulesEnd",          LoadHeldBy::theStoreAfterTheModulesEnd, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ProviderNames, MapValuesAndStoredNamesBothWays)
{
    const std::pair<int, const char*> names[] = {
        { 0, "google" }, { 1, "microsoft" }, { 2, "github" }, { 3, "discord" },
        { 4, "apple" }, { 5, "facebook" }, { 6, "unknown" }, { -1, "unknown" },
    };
    for (const auto& [value, name] : names)
        EXPECT_EQ (TokenStorage::providerToString (static_cast<OAuthProvider> (value)), name) << value;

    for (int value = 0; value <= 5; ++value)
        EXPECT_EQ (TokenStorage::stringToProvider (TokenStorage::providerToString (static_cast<OAuthProvider> (value))),
                   static_cast<OAuthProvider> (value));

    for (const auto* other : { "Google", "unknown", "", " github" })
        EXPECT_EQ (TokenStorage::stringToProvider (other), OAuthProvider::google) << other;
}

TEST (ProviderNames, SessionNamesKnowOnlyTheFourProviders)
{
    const std::pair<const char*, OAuthProvider> cases[] = {
        { "google", OAuthProvider::google },       { "github", OAuthProvider::github },
        { "discord", OAuthProvider::discord },     { "microsoft", OAuthProvider::microsoft },
        { "apple", OAuthProvider::google },        { "", OAuthProvider::google },
        { "Google", OAuthProvider::google },       { "GitHub", OAuthProvider::google },
    };
    for (const auto& [name, provider] : cases)
        EXPECT_EQ (providerIndexFromName (name), provider) << name;
}
} // namespace
