/*
 * Tests TokenStorage and the platform credential calls against the real credential store. They
 * cover round trips of every field, records split over several credentials in two banks of parts,
 * failed saves that keep the old record, deletes, and the answers for an empty or unreachable
 * store. They also cover stored texts in the earlier unescaped format or damaged. Each fixture
 * test empties every provider's credential before and after it, and it refuses to start unless the
 * environment marks the store as private. The last tests restore a GitHub session in a fresh
 * TokenStorage and move the Discord client secret from a file into the store.
 */
#include "CredentialStore.h"
#include "DiscordClientSecret.h"
#include "LogReader.h"
#include "SessionRestore.h"
#include "TokenStorage.h"
#include "UnixClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
using testsupport::LogReader;

// The full credential name TokenStorage uses for Google, read directly through platform calls; the
// parts of a split record sit under this name plus "/N".
const std::string googleTarget = "com.quillmere.oauth/oauth_token_google";

// A successful OAuthResult with every field given, as a finished sign-in hands it to saveToken.
OAuthResult signedIn (std::string userId, std::string email, std::string accessToken,
                      std::string refreshToken, std::string idToken, std::int64_t expiresIn)
{
    OAuthResult result;
    result.success = true;
    result.userId = std::move (userId);
    result.email = std::move (email);
    result.accessToken = std::move (accessToken);
    result.refreshToken = std::move (refreshToken);
    result.idToken = std::move (idToken);
    result.expiresIn = expiresIn;
    return result;
}

/** Runs against the real credential store, which these tests empty: they run
    only where the store is a private one (run-with-keyring.sh on Linux, the
    build tree's Wine prefix on Windows). */
class CredentialStoreTest : public testing::Test
{
protected:
    TokenStorage storage;

    // Only the exact value "1" counts; unset or any other value makes SetUp fail.
    static bool storeIsPrivate()
    {
        const auto* flag = std::getenv ("QM_PRIVATE_CREDENTIAL_STORE");
        return flag != nullptr && std::string (flag) == "1";
    }

    // The assertion stops the test before clearStore can delete anything from a store that might
    // hold real sign-ins.
    void SetUp() override
    {
        ASSERT_TRUE (storeIsPrivate()) << "these tests delete stored sign-ins: run them through "
                                          "tests/auth/run-with-keyring.sh or in a Wine prefix of their own";
        clearStore();
    }

    // Checked again because TearDown also runs after SetUp's assertion has failed.
    void TearDown() override
    {
        if (storeIsPrivate())
            clearStore();
    }

    // Because of the value 6 here, the loop also clears the unknown credential that the test for
    // value 9 writes.
    void clearStore()
    {
        for (int value = 0; value <= 6; ++value)     // 6 stands for every unnamed value
            storage.deleteToken (static_cast<OAuthProvider> (value));
    }

    // Only the text fields are compared; StoredToken holds an absolute expiresAt, so expiry and
    // provider are checked by the caller.
    void expectSameTokens (const StoredToken& loaded, const OAuthResult& saved)
    {
        EXPECT_EQ (loaded.userId, saved.userId);
        EXPECT_EQ (loaded.email, saved.email);
        EXPECT_EQ (loaded.accessToken, saved.accessToken);
        EXPECT_EQ (loaded.refreshToken, saved.refreshToken);
        EXPECT_EQ (loaded.idToken, saved.idToken);
    }
};

//==============================================================================
struct RoundTripCase
{
    // Labels the generated test and its PrintTo output.
    const char* name;
    OAuthResult result;
    OAuthProvider provider;
};

void PrintTo (const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class TokenRoundTrip : public CredentialStoreTest,
                       public testing::WithParamInterface<RoundTripCase> {};

TEST_P (TokenRoundTrip, GivesBackEveryFieldAndLogsNoToken)
{
    const auto& c = GetParam();
    const LogReader log;

    // The two clock reads bracket the save, so expiresAt must lie between them plus expiresIn. For
    // example, before 1000, after 1001 and expiresIn 3600 allow 4600 to 4601.
    const auto before = auth::currentUnixSeconds();
    ASSERT_TRUE (storage.saveToken (c.result, c.provider));
    const auto after = auth::currentUnixSeconds();

    const auto loaded = storage.loadToken (c.provider);
    ASSERT_TRUE (loaded.has_value());
    expectSameTokens (*loaded, c.result);
    EXPECT_EQ (loaded->provider, c.provider);
    EXPECT_GE (loaded->expiresAt, before + c.result.expiresIn);
    EXPECT_LE (loaded->expiresAt, after + c.result.expiresIn);

    // The log names the account without the store's prefix, for example oauth_token_google.
    const auto account = "oauth_token_" + TokenStorage::providerToString (c.provider);
    EXPECT_EQ (log.lines(), (std::vector<std::string> {
        "[INFO ] Token saved to Keychain: " + account + " (success: 1)",
        "[INFO ] Token loaded from Keychain: " + account }));

    // Tokens under six characters are skipped. Otherwise the empty refresh token of
    // NoRefreshOrIdToken would be found in every line.
    for (const auto& token : { c.result.accessToken, c.result.refreshToken, c.result.idToken })
        EXPECT_TRUE (token.size() < 6 || ! log.contains (token)) << "a token reached the log";
}

// These cases aim at the record format, where '|' separates fields and a backslash escapes. Fields
// built from those characters must come back intact. LargerThanOneCredential forces a split into
// parts, and Apple must round-trip under its own account name.
INSTANTIATE_TEST_SUITE_P (Auth, TokenRoundTrip, testing::Values (
    RoundTripCase { "Plain", signedIn ("1234", "a@example.com", "ya29.access", "1//refresh", "eyJid.token", 3600),
                    OAuthProvider::google },
    RoundTripCase { "SeparatorInEveryField", signedIn ("id|1", "a|b@example.com", "acc|ess|", "|", "|idtok", 60),
                    OAuthProvider::microsoft },
    RoundTripCase { "EscapeCharacters", signedIn ("\\", "a\\|b", "\\\\|x", "end\\", "", 0),
                    OAuthProvider::github },
    RoundTripCase { "NoRefreshOrIdToken", signedIn ("42", "octocat", "gho_access", "", "", 0),
                    OAuthProvider::github },
    RoundTripCase { "NonAsciiAndNegativeLifetime", signedIn ("9", "zo\xc3\xab@ex\xc3\xa4mple.com", "discord-access", "r", "", -100),
                    OAuthProvider::discord },
    RoundTripCase { "LargerThanOneCredential",
                    signedIn ("7", "big@example.com", std::string (3000, 'a'), "EwB|" + std::string (2000, 'r'),
                              std::string (6000, 'i'), 3599),
                    OAuthProvider::microsoft },
    RoundTripCase { "AppleUsesItsOwnName", signedIn ("1", "a", "apple-access", "", "", 10),
                    OAuthProvider::apple }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (CredentialStoreTest, RecordsAroundTheEdgesOfOneAndTwoCredentialsRoundTrip)
{
    // The serialised record is 28 bytes longer than the id token, so these
    // lengths cross, one byte at a time, the 2560 bytes of one credential and
    // the 5086 that two parts hold (each part's generation takes 17 bytes).
    for (const auto& [first, last] : { std::pair<std::size_t, std::size_t> { 2515, 2545 }, { 5040, 5070 } })
        for (auto length = first; length <= last; ++length)
        {
            // With the 28 bytes of overhead, lengths 2515 to 2545 cross one credential's 2560
            // bytes at 2532. Lengths 5040 to 5070 cross the 5086 bytes of two parts at 5058.
            const auto result = signedIn ("1", "e", "a", "", std::string (length, 'x'), 100);
            ASSERT_TRUE (storage.saveToken (result, OAuthProvider::google)) << length;
            const auto loaded = storage.loadToken (OAuthProvider::google);
            ASSERT_TRUE (loaded.has_value()) << length;
            EXPECT_EQ (loaded->idToken.size(), length);
        }
}

TEST_F (CredentialStoreTest, AShorterRecordOrADeleteLeavesNoPartsBehind)
{
    // large and larger are too big for two parts, so both are stored in parts; small fits in a
    // single credential.
    const auto large = signedIn ("1", "e", std::string (9000, 'a'), "", "", 100);
    const auto larger = signedIn ("3", "g", std::string (9100, 'c'), "", "", 100);
    const auto small = signedIn ("2", "f", "small-access", "", "", 100);
    // Four consecutive part names from first: partsIn(1) is the bank /1 to /4, partsIn(17) the
    // bank /17 to /20.
    const auto partsIn = [] (int first)
    {
        std::vector<std::string> names;
        for (int number = first; number < first + 4; ++number)
            names.push_back (googleTarget + "/" + std::to_string (number));
        return names;
    };

    ASSERT_TRUE (storage.saveToken (large, OAuthProvider::google));
    // The first save puts large into the first bank, down to its fourth part.
    ASSERT_TRUE (platform::readCredential (googleTarget + "/4").found());

    // A record in parts replacing one in parts goes to the other bank.
    ASSERT_TRUE (storage.saveToken (larger, OAuthProvider::google));
    EXPECT_EQ (storage.loadToken (OAuthProvider::google)->accessToken, larger.accessToken);
    for (const auto& part : partsIn (1))
        EXPECT_FALSE (platform::readCredential (part).found()) << part;
    // larger sits in the second bank, which reaches /20, and no part of the first bank is left.
    ASSERT_TRUE (platform::readCredential (googleTarget + "/20").found());

    ASSERT_TRUE (storage.saveToken (small, OAuthProvider::google));
    EXPECT_EQ (storage.loadToken (OAuthProvider::google)->accessToken, "small-access");
    // A record that fits in one credential removes both banks of parts.
    for (const auto first : { 1, 17 })
        for (const auto& part : partsIn (first))
            EXPECT_FALSE (platform::readCredential (part).found()) << part;

    ASSERT_TRUE (storage.saveToken (large, OAuthProvider::google));
    EXPECT_TRUE (storage.deleteToken (OAuthProvider::google));
    EXPECT_FALSE (storage.loadToken (OAuthProvider::google).has_value());
    // After the delete, neither the main credential nor any part remains; the read answers
    // notFound, not failed.
    EXPECT_EQ (platform::readCredential (googleTarget).outcome, platform::CredentialRead::Outcome::notFound);
    for (const auto& part : partsIn (1))
        EXPECT_FALSE (platform::readCredential (part).found()) << part;
}

TEST_F (CredentialStoreTest, ARecordTooLargeToStoreFailsAndKeepsThePreviousOne)
{
    ASSERT_TRUE (storage.saveToken (signedIn ("1", "e", "kept-access", "", "", 100), OAuthProvider::google));

    const LogReader log;
    // 50 000 bytes is more than the store accepts, so the save fails as a whole.
    EXPECT_FALSE (storage.saveToken (signedIn ("2", "f", std::string (50'000, 'a'), "", "", 100), OAuthProvider::google));

    // The platform error names the target, then the save is still logged with success 0, and the
    // earlier record loads unchanged.
    EXPECT_EQ (log.lines(), (std::vector<std::string> {
        "[ERROR] Windows Credential Manager save failed for: " + googleTarget,
        "[INFO ] Token saved to Keychain: oauth_token_google (success: 0)" }));
    EXPECT_EQ (storage.loadToken (OAuthProvider::google)->accessToken, "kept-access");
}

TEST_F (CredentialStoreTest, AFailedResultWritesAndLogsNothing)
{
    auto failed = signedIn ("1", "e", "a", "", "", 100);
    failed.success = false;

    const LogReader log;
    // A result whose success is false is refused before anything is written or logged.
    EXPECT_FALSE (storage.saveToken (failed, OAuthProvider::github));
    EXPECT_TRUE (log.lines().empty());
    EXPECT_FALSE (platform::readCredential ("com.quillmere.oauth/oauth_token_github").found());
}

TEST_F (CredentialStoreTest, DeletesSucceedWhenNothingIsStoredAndDeleteAllKeepsOtherProviders)
{
    for (const auto provider : { OAuthProvider::google, OAuthProvider::discord, OAuthProvider::apple })
        ASSERT_TRUE (storage.saveToken (signedIn ("1", "e", "a", "", "", 100), provider));

    const LogReader log;
    // deleteAllTokens logs these four providers in this order, then a summary line. Apple is not
    // among them, so its credential survives while Google's and Discord's are gone. Deleting
    // github and microsoft, which were never stored, still reports success 1.
    storage.deleteAllTokens();

    EXPECT_EQ (log.lines(), (std::vector<std::string> {
        "[INFO ] Token deleted from Keychain: oauth_token_google (success: 1)",
        "[INFO ] Token deleted from Keychain: oauth_token_github (success: 1)",
        "[INFO ] Token deleted from Keychain: oauth_token_discord (success: 1)",
        "[INFO ] Token deleted from Keychain: oauth_token_microsoft (success: 1)",
        "[INFO ] Deleted Keychain tokens for all OAuth providers" }));

    EXPECT_FALSE (platform::readCredential (googleTarget).found());
    EXPECT_FALSE (platform::readCredential ("com.quillmere.oauth/oauth_token_discord").found());
    EXPECT_TRUE (platform::readCredential ("com.quillmere.oauth/oauth_token_apple").found());
}

TEST_F (CredentialStoreTest, ValuesWithoutANameShareTheUnknownCredential)
{
    // 9 has no provider name and is saved under oauth_token_unknown.
    ASSERT_TRUE (storage.saveToken (signedIn ("1", "e", "a", "", "", 100), static_cast<OAuthProvider> (9)));
    EXPECT_TRUE (platform::readCredential ("com.quillmere.oauth/oauth_token_unknown").found());
}

TEST_F (CredentialStoreTest, NothingStoredIsNotFoundNotAFailure)
{
    // The store's own answer for a credential it does not hold (on Windows
    // ERROR_NOT_FOUND) is the only one that means "none".
    EXPECT_EQ (platform::readCredential (googleTarget).outcome, platform::CredentialRead::Outcome::notFound);
    EXPECT_EQ (platform::deleteCredential (googleTarget), platform::CredentialDeletion::notFound);
    // readToken keeps the store's not-found apart from a failure, answering none.
    EXPECT_EQ (storage.readToken (OAuthProvider::google).answer, auth::TokenRead::Answer::none);
}

// Run by ctest a second time with the session bus pointing nowhere
// (auth_store_unreachable_tests): no Secret Service answers there.
TEST (UnreachableCredentialStore, FailsEveryCallRatherThanFindNothing)
{
    // Only the exact value "1" runs this test; otherwise it is skipped rather than failed.
    const auto* flag = std::getenv ("QM_UNREACHABLE_CREDENTIAL_STORE");
    if (flag == nullptr || std::string (flag) != "1")
        GTEST_SKIP() << "runs only where no credential store can be reached";

    EXPECT_EQ (platform::readCredential (googleTarget).outcome, platform::CredentialRead::Outcome::failed);
    EXPECT_EQ (platform::deleteCredential (googleTarget), platform::CredentialDeletion::failed);

    TokenStorage storage;
    // Here readToken answers failed, not none, so an unreachable store never reads as "not signed
    // in".
    EXPECT_EQ (storage.readToken (OAuthProvider::google).answer, auth::TokenRead::Answer::failed);
    EXPECT_FALSE (storage.deleteToken (OAuthProvider::google));
}

//==============================================================================
// Texts as the store may hold them: written by earlier versions without
// escapes, damaged, or with numbers that do not read as numbers.
std::string earlierRecord (const std::string& expiresAt, const std::string& provider = "google")
{
    // Seven '|'-separated fields without the v2 marker, in order: user, email, access, refresh, id
    // token, expiresAt, provider.
    return "u1|a@example.com|acc|ref|idt|" + expiresAt + "|" + provider;
}

struct StoredTextCase
{
    const char* name;
    std::string text;
    // With loads false, loadToken must return nothing. The defaults match what earlierRecord
    // writes, so a case lists only what differs.
    bool loads;
    std::string userId = "u1";
    std::string accessToken = "acc";
    std::int64_t expiresAt = 0;
    OAuthProvider provider = OAuthProvider::google;
};

void PrintTo (const StoredTextCase& c, std::ostream* os) { *os << c.name; }

class StoredText : public CredentialStoreTest,
                   public testing::WithParamInterface<StoredTextCase> {};

TEST_P (StoredText, LoadsWhatCanBeReadAndNeverThrows)
{
    const auto& c = GetParam();
    // The raw text goes straight into the credential, past saveToken's serialisation.
    ASSERT_TRUE (platform::writeCredential (googleTarget, c.text));

    std::optional<StoredToken> loaded;
    // A damaged record must give an empty optional rather than throw.
    EXPECT_NO_THROW (loaded = storage.loadToken (OAuthProvider::google));

    ASSERT_EQ (loaded.has_value(), c.loads);
    if (! c.loads)
        return;

    EXPECT_EQ (loaded->userId, c.userId);
    EXPECT_EQ (loaded->accessToken, c.accessToken);
    EXPECT_EQ (loaded->expiresAt, c.expiresAt);
    EXPECT_EQ (loaded->provider, c.provider);
}

constexpr auto lowest = std::numeric_limits<std::int64_t>::min();

// expiresAt takes a leading signed integer after optional space and stops at the first non-digit,
// so 123abc reads as 123. With no digits or on overflow it reads 0. The provider must match a
// lower-case name exactly, otherwise it is Google. Earlier records keep backslashes as they are,
// v2 records unescape them, and a parts header whose parts are missing loads nothing.
INSTANTIATE_TEST_SUITE_P (Auth, StoredText, testing::Values (
    StoredTextCase { "EarlierRecord",                earlierRecord ("1700000000"), true, "u1", "acc", 1700000000 },
    StoredTextCase { "EarlierRecordEndingInBar",     earlierRecord ("5") + "|", true, "u1", "acc", 5 },
    StoredTextCase { "EarlierRecordKeepsBackslashes", "u\\1|e|a\\|r||5|github", true, "u\\1", "a\\", 5, OAuthProvider::github },
    StoredTextCase { "SixFields",                    "u|e|a|r|i|1", false },
    StoredTextCase { "EightFields",                  earlierRecord ("1") + "|x", false },
    StoredTextCase { "Empty",                        "", false },
    StoredTextCase { "EscapedRecord",                "v2|u\\|1|e|a\\\\||i|7|discord", true, "u|1", "a\\", 7, OAuthProvider::discord },
    StoredTextCase { "EscapeCutOff",                 "v2|u|e|a|r|i|7|google\\", false },
    StoredTextCase { "DigitsThenLetters",            earlierRecord ("123abc"), true, "u1", "acc", 123 },
    StoredTextCase { "NegativeTime",                 earlierRecord ("-42"), true, "u1", "acc", -42 },
    StoredTextCase { "SpaceAndPlusSign",             earlierRecord (" +7"), true, "u1", "acc", 7 },
    StoredTextCase { "SmallestTime",                 earlierRecord ("-9223372036854775808"), true, "u1", "acc", lowest },
    StoredTextCase { "NotANumberCountsAsExpired",    earlierRecord ("abc"), true, "u1", "acc", 0 },
    StoredTextCase { "TooLargeCountsAsExpired",      earlierRecord ("99999999999999999999"), true, "u1", "acc", 0 },
    StoredTextCase { "NoNumberCountsAsExpired",      earlierRecord (""), true, "u1", "acc", 0 },
    StoredTextCase { "SignAloneCountsAsExpired",     earlierRecord ("-"), true, "u1", "acc", 0 },
    StoredTextCase { "CapitalisedProviderIsGoogle",  earlierRecord ("1", "Discord"), true, "u1", "acc", 1, OAuthProvider::google },
    StoredTextCase { "UnknownProviderIsGoogle",      earlierRecord ("1", "unknown"), true, "u1", "acc", 1, OAuthProvider::google },
    StoredTextCase { "RecordNamesItsOwnProvider",    earlierRecord ("1", "discord"), true, "u1", "acc", 1, OAuthProvider::discord },
    StoredTextCase { "PartsThatAreMissing",          "parts:2:3000", false },
    StoredTextCase { "DamagedPartsHeader",           "parts:x:1", false }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace

//==============================================================================
namespace
{
TEST_F (CredentialStoreTest, AGitHubSignInSurvivesAHostRestart)
{
    // GitHub's tokens come with a lifetime of 0: they do not expire.
    ASSERT_TRUE (storage.saveToken (signedIn ("583231", "octo@example.test", "gho_restart", "", "", 0), OAuthProvider::github));

    // The next process, a day later, without a process session.
    TokenStorage nextProcess;
    // A clock moved a day ahead shows that a zero lifetime is never treated as expired. The
    // session restores without a pending refresh, and the record stays.
    const auto dayLater = auth::currentUnixSeconds() + 86400;
    const auto session = auth::restoreSession ({}, nextProcess, [dayLater] { return dayLater; });

    EXPECT_TRUE (session.restored);
    EXPECT_EQ (session.provider, "github");
    EXPECT_EQ (session.email, "octo@example.test");
    EXPECT_EQ (session.accessToken, "gho_restart");
    EXPECT_FALSE (session.pendingRefresh);
    EXPECT_TRUE (nextProcess.loadToken (OAuthProvider::github).has_value()) << "the record was deleted";
}

TEST_F (CredentialStoreTest, DiscordClientSecretMovesFromItsFileIntoTheStore)
{
    // Starts with no stored secret, so the file is the only source for the first load.
    platform::deleteCredential (auth::discordClientSecretCredential);
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quillmere-discord-secret-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("discord_client_secret.txt");
    ASSERT_TRUE (file.replaceWithText ("  the secret\n"));
    const LogReader log;

    // Surrounding whitespace is trimmed. The first load moves the secret into the store and
    // deletes the file; the second load finds it in the store alone.
    EXPECT_EQ (auth::loadDiscordClientSecret (folder), "the secret");
    EXPECT_FALSE (file.exists()) << "the plain file stayed";
    EXPECT_EQ (platform::readCredential (auth::discordClientSecretCredential).blob, "the secret");
    EXPECT_EQ (auth::loadDiscordClientSecret (folder), "the secret") << "the next process reads the store";
    EXPECT_FALSE (log.contains ("the secret"));

    // clearStore deletes only provider tokens, so the secret and the folder are removed here.
    platform::deleteCredential (auth::discordClientSecretCredential);
    folder.deleteRecursively();
}
} // namespace
