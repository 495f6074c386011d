// Records stored in parts, against an in-memory store that refuses a chosen
// write (FakeCredentialStore.cpp stands in for the system's store here).

#include "CredentialParts.h"
#include "CredentialStore.h"
#include "FakeCredentialStore.h"
#include "LogReader.h"
#include "TokenStorage.h"

#include <gtest/gtest.h>

#include <future>

namespace
{
// The credential that holds the record or its parts header. Parts are stored under this name plus
// "/" and a number.
const std::string googleTarget = "com.quillmere.oauth/oauth_token_google";

// A signed-in result whose tokens total 7500 characters of one filler character, so its record
// must be split into parts. The tests below expect three parts.
OAuthResult signedIn (const std::string& userId, char filler)
{
    OAuthResult result;
    result.success = true;
    result.userId = userId;
    result.email = "user@example.com";
    result.accessToken = std::string (3000, filler);
    result.refreshToken = std::string (2000, filler);
    result.idToken = std::string (2500, filler);
    result.expiresIn = 3600;
    return result;
}

// The record TokenStorage writes for signedIn, as a version without
// generations stored it: bare parts of the whole credential size.
void storeAsEarlierVersion (const std::string& userId, char filler)
{
    const auto result = signedIn (userId, filler);
    const auto record = "v2|" + userId + "|" + result.email + "|" + result.accessToken + "|" + result.refreshToken
                      + "|" + result.idToken + "|1700000000|google";

    const auto partBytes = platform::maxCredentialBlobBytes;
    // Rounds up, so a short last part still gets its own credential.
    const auto count = (record.size() + partBytes - 1) / partBytes;
    for (std::size_t i = 0; i < count; ++i)
        fakestore::credentials()[googleTarget + "/" + std::to_string (i + 1)] = record.substr (i * partBytes, partBytes);
    fakestore::credentials()[googleTarget] = "parts:" + std::to_string (count) + ":" + std::to_string (record.size());
}

// Clears the fake store before each test, so every test starts with no credentials.
class CredentialParts : public testing::Test
{
protected:
    TokenStorage storage;

    void SetUp() override { fakestore::reset(); }

    // Compares the user id and the three tokens only. Email and expiry are not checked.
    static bool holds (const StoredToken& loaded, const OAuthResult& saved)
    {
        return loaded.userId == saved.userId && loaded.accessToken == saved.accessToken
            && loaded.refreshToken == saved.refreshToken && loaded.idToken == saved.idToken;
    }
};

//==============================================================================
enum class Earlier { single, parts, partsWithoutGenerations };

// Which kind of stored record a failing save is asked to replace.
struct HalfWayCase
{
    const char* name;
    Earlier earlier;
};

void PrintTo (const HalfWayCase& c, std::ostream* os) { *os << c.name; }

class SaveFailingHalfWay : public CredentialParts,
                           public testing::WithParamInterface<HalfWayCase>
{
protected:
    // Both records have the same user-id length and token lengths. Only the content tells the
    // earlier and the new record apart.
    const OAuthResult before = signedIn ("user-old", 'o');
    const OAuthResult after = signedIn ("user-new", 'n');   // the same length, so lengths cannot tell them apart

    // Resets first, because a failed save can leave parts behind that would change the next round.
    void storeEarlierRecord()
    {
        fakestore::reset();
        switch (GetParam().earlier)
        {
            case Earlier::single:
            {
                // Tokens of one character keep the record small enough for a single credential.
                auto small = before;
                small.accessToken = small.refreshToken = small.idToken = "o";
                ASSERT_TRUE (storage.saveToken (small, OAuthProvider::google));
                break;
            }
            case Earlier::parts:
                ASSERT_TRUE (storage.saveToken (before, OAuthProvider::google));
                break;
            case Earlier::partsWithoutGenerations:
                storeAsEarlierVersion (before.userId, 'o');
                break;
        }
    }

    // The single-credential case saved tiny tokens, so it is checked against those, not against
    // before's long ones.
    bool holdsEarlierRecord (const StoredToken& loaded) const
    {
        if (GetParam().earlier == Earlier::single)
            return loaded.userId == before.userId && loaded.accessToken == "o" && loaded.idToken == "o";
        return holds (loaded, before);
    }
};

// Each round rebuilds the earlier record and refuses one write of the save, counting the refused
// write up by one per round. A failing save must log "save failed" exactly once and leave the
// whole earlier record loadable. The loop stops at the first save that succeeds, which must have
// made fewer writes than the refused number.
TEST_P (SaveFailingHalfWay, LeavesTheEarlierRecordReadableUntilTheNewOneIsWhole)
{
    // Every write of the save is refused in turn, until the save makes no
    // more writes than the one refused.
    int refused = 1;
    for (;; ++refused)
    {
        storeEarlierRecord();
        // Taken after the earlier record is stored, so the difference below counts only the save's
        // own writes.
        const auto writesBefore = fakestore::writeCount();
        fakestore::refuseWrite (refused);

        // Collects log lines from here on, so only this save's failure is counted.
        const testsupport::LogReader log;
        if (storage.saveToken (after, OAuthProvider::google))
        {
            // If the save made at least as many writes as the refused number, the refusal was hit
            // but the save still reported success.
            ASSERT_LT (fakestore::writeCount() - writesBefore, refused) << "a refused write went unnoticed";
            break;
        }
        EXPECT_EQ (log.linesContaining ("save failed").size(), 1u) << "refused write " << refused;

        const auto loaded = storage.loadToken (OAuthProvider::google);
        ASSERT_TRUE (loaded.has_value()) << "refused write " << refused << ": the earlier record is lost";
        EXPECT_TRUE (holdsEarlierRecord (*loaded)) << "refused write " << refused << ": a mix of two saves loaded";
    }

    // A failure is expected for write 1 through at least write 4.
    EXPECT_GE (refused, 4) << "a record of three parts takes three part writes and the header";

    const auto loaded = storage.loadToken (OAuthProvider::google);
    ASSERT_TRUE (loaded.has_value());
    EXPECT_TRUE (holds (*loaded, after));
    // Neither the earlier record's parts nor the leftovers of the failed attempts may remain.
    EXPECT_EQ (fakestore::credentials().size(), 4u) << "the header and three parts, nothing left over";

    // A later save over what the failed ones left behind works as well.
    storeEarlierRecord();
    // Refusing the second write makes this save fail, and the save right after it must clean up
    // and succeed.
    fakestore::refuseWrite (2);
    EXPECT_FALSE (storage.saveToken (after, OAuthProvider::google));
    ASSERT_TRUE (storage.saveToken (after, OAuthProvider::google));
    ASSERT_TRUE (storage.loadToken (OAuthProvider::google).has_value());
    EXPECT_TRUE (holds (*storage.loadToken (OAuthProvider::google), after));
    EXPECT_EQ (fakestore::credentials().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P (Auth, SaveFailingHalfWay, testing::Values (
    HalfWayCase { "OverASingleCredential", Earlier::single },
    HalfWayCase { "OverParts", Earlier::parts },
    HalfWayCase { "OverPartsOfAnEarlierVersion", Earlier::partsWithoutGenerations }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A store that does not answer, for the credential or for one of its parts,
// is told from one that holds nothing.

struct StoreFailureCase
{
    // failingTarget is a prefix, so the credential's own name also matches every part. read, saves
    // and deletes are the expected outcomes of each call.
    const char* name;
    bool storeInParts;
    fakestore::Operation failing;
    std::string failingTarget;      // a prefix of the targets that fail
    auth::TokenRead::Answer read;
    bool saves;
    bool deletes;
};

void PrintTo (const StoreFailureCase& c, std::ostream* os) { *os << c.name; }

class StoreFailures : public CredentialParts,
                      public testing::WithParamInterface<StoreFailureCase> {};

// Saves a record, then makes every operation of one kind fail on the matching targets. A read must
// report failed, not none, and save and delete must return the expected outcomes.
TEST_P (StoreFailures, AreNeverTakenForNoRecord)
{
    const auto& c = GetParam();
    auto record = signedIn ("user-old", 'o');
    if (! c.storeInParts)
        record.accessToken = record.refreshToken = record.idToken = "o";
    ASSERT_TRUE (storage.saveToken (record, OAuthProvider::google));
    fakestore::failEvery (c.failing, c.failingTarget);

    EXPECT_EQ (storage.readToken (OAuthProvider::google).answer, c.read);
    EXPECT_EQ (storage.saveToken (signedIn ("user-new", 'n'), OAuthProvider::google), c.saves);
    EXPECT_EQ (storage.deleteToken (OAuthProvider::google), c.deletes);
}

using Answer = auth::TokenRead::Answer;
using Op = fakestore::Operation;

// A failed read of the single credential makes the read fail and the save fail, while deletion
// still works. A failed read of part 2 fails the read only. When removals fail, reads still find
// the record and saves still succeed, but deletion reports failure.
INSTANTIATE_TEST_SUITE_P (Auth, StoreFailures, testing::Values (
    StoreFailureCase { "ReadOfTheCredential", false, Op::read, googleTarget, Answer::failed, false, true },
    StoreFailureCase { "ReadOfAPart", true, Op::read, googleTarget + "/2", Answer::failed, true, true },
    StoreFailureCase { "Deletion", true, Op::remove, googleTarget, Answer::found, true, false },
    StoreFailureCase { "DeletionOfAPart", true, Op::remove, googleTarget + "/2", Answer::found, true, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// Blocks this process's read at part 2, then plays another process's complete save into the second
// bank, including removal of the first save's parts 1 to 3. The read resumes and finds its part
// gone, so it must answer none marked as torn. A fresh read then finds the new record.
TEST_F (CredentialParts, AReadThatAnotherProcesssSaveOvertakesIsTornNotNone)
{
    ASSERT_TRUE (storage.saveToken (signedIn ("user-old", 'o'), OAuthProvider::google));

    // This process has read the header and the first part when another
    // process saves a record in parts into the other bank and removes the
    // replaced record's parts.
    fakestore::holdEvery (fakestore::Operation::read, googleTarget + "/2");
    auto read = std::async (std::launch::async, [this] { return storage.readToken (OAuthProvider::google); });
    // Waits until the background read is actually held at part 2, so the writes below fall between
    // its reads.
    ASSERT_TRUE (fakestore::waitUntilHeld (1));

    // The other process's record: a 3000-character access token and an empty refresh token.
    const auto newer = "v2|user-new|e|" + std::string (3000, 'n') + "||i|7|google";
    const auto generation = auth::newPartsGeneration (std::nullopt);
    const auto parts = auth::splitIntoParts (newer, generation);
    for (std::size_t i = 0; i < parts.size(); ++i)
        ASSERT_TRUE (platform::writeCredential (googleTarget + "/" + std::to_string (auth::secondBank + i), parts[i]));
    ASSERT_TRUE (platform::writeCredential (googleTarget, auth::writePartsHeader (auth::partsHeaderFor (newer, generation, auth::secondBank))));
    for (int number = 1; number <= 3; ++number)
        platform::deleteCredential (googleTarget + "/" + std::to_string (number));
    fakestore::release();

    const auto answer = read.get();
    // Torn tells the caller that the store changed during the read, unlike a plain absence of a
    // record.
    EXPECT_EQ (answer.answer, auth::TokenRead::Answer::none);
    EXPECT_TRUE (answer.torn);

    const auto again = storage.readToken (OAuthProvider::google);
    ASSERT_TRUE (again.found()) << "read again, the other process's record is whole";
    EXPECT_EQ (again.record.userId, "user-new");
    EXPECT_FALSE (again.torn);
}

// What is left of a record whose earlier removal was cut off, or that another
// process wrote while one removed it: a deletion leaves no part of it, as a
// left-over part may hold its refresh token.
struct LeftOverCase
{
    // A header, if present, that names three parts, and the part numbers actually left in the
    // store.
    const char* name;
    bool header;
    std::vector<int> partsLeft;
};

void PrintTo (const LeftOverCase& c, std::ostream* os) { *os << c.name; }

class LeftOverParts : public CredentialParts,
                      public testing::WithParamInterface<LeftOverCase> {};

// Whatever is left, with or without a header, deletion must report success and leave the store
// empty.
TEST_P (LeftOverParts, AreAllRemovedWithTheRecord)
{
    const auto& c = GetParam();
    if (c.header)
        fakestore::credentials()[googleTarget] = "parts:3:21:00000000000000a1";
    for (const auto number : c.partsLeft)
        fakestore::credentials()[googleTarget + "/" + std::to_string (number)] = "00000000000000a1:refresh-token";

    EXPECT_TRUE (storage.deleteToken (OAuthProvider::google));
    // gtest streams the message only when the check fails, so begin() is dereferenced only while
    // the store is not empty.
    EXPECT_TRUE (fakestore::credentials().empty()) << fakestore::credentials().begin()->first << " is left";
}

// The last case has no header at all, only parts numbered 16 and 32, and these must still be found
// and removed.
INSTANTIATE_TEST_SUITE_P (Auth, LeftOverParts, testing::Values (
    LeftOverCase { "MiddlePartMissing", true, { 1, 3 } },
    LeftOverCase { "MiddlePartMissingInTheSecondBank", true, { 17, 19 } },
    LeftOverCase { "FirstPartMissing", true, { 2, 3 } },
    LeftOverCase { "OnlyTheLastPartOfEachBankWithoutHeader", false, { 16, 32 } }),
    [] (const auto& info) { return std::string (info.param.name); });

// A saved three-part record loses part 2. Reading it gives none marked as torn, and deletion must
// also remove part 3.
TEST_F (CredentialParts, ASavedRecordWhoseMiddlePartWentIsRemovedWhole)
{
    ASSERT_TRUE (storage.saveToken (signedIn ("user-old", 'o'), OAuthProvider::google));
    // Confirms the record really has a third part before the middle one is removed.
    ASSERT_EQ (fakestore::credentials().count (googleTarget + "/3"), 1u);
    fakestore::credentials().erase (googleTarget + "/2");

    const auto read = storage.readToken (OAuthProvider::google);
    EXPECT_EQ (read.answer, auth::TokenRead::Answer::none);
    EXPECT_TRUE (read.torn);

    EXPECT_TRUE (storage.deleteToken (OAuthProvider::google));
    EXPECT_TRUE (fakestore::credentials().empty()) << "the third part holds the refresh token";
}

// The first save uses part 1, the second uses part 17 and removes part 1, and the third goes back
// and removes part 17. Deletion then clears everything.
TEST_F (CredentialParts, SavesOfPartsTakeTurnsBetweenTheTwoBanks)
{
    const auto first = signedIn ("user-1", 'a');
    const auto second = signedIn ("user-2", 'b');

    ASSERT_TRUE (storage.saveToken (first, OAuthProvider::google));
    EXPECT_EQ (fakestore::credentials().count (googleTarget + "/1"), 1u);

    ASSERT_TRUE (storage.saveToken (second, OAuthProvider::google));
    EXPECT_EQ (fakestore::credentials().count (googleTarget + "/1"), 0u) << "the replaced record's parts stayed";
    EXPECT_EQ (fakestore::credentials().count (googleTarget + "/17"), 1u);
    EXPECT_TRUE (holds (*storage.loadToken (OAuthProvider::google), second));

    ASSERT_TRUE (storage.saveToken (first, OAuthProvider::google));
    EXPECT_EQ (fakestore::credentials().count (googleTarget + "/17"), 0u);
    EXPECT_TRUE (holds (*storage.loadToken (OAuthProvider::google), first));

    ASSERT_TRUE (storage.deleteToken (OAuthProvider::google));
    EXPECT_TRUE (fakestore::credentials().empty());
}

//==============================================================================
TEST_F (CredentialParts, PartsOfAnEarlierVersionStillLoad)
{
    // The stored header and parts carry no generation, and the expiry comes from the stored field.
    storeAsEarlierVersion ("user-old", 'o');

    const auto loaded = storage.loadToken (OAuthProvider::google);
    ASSERT_TRUE (loaded.has_value());
    EXPECT_TRUE (holds (*loaded, signedIn ("user-old", 'o')));
    EXPECT_EQ (loaded->expiresAt, 1700000000);
}

// What a store may hold after saves that overtook each other or were cut off.
enum class Reads { record, torn, nothing };

// A header and parts written straight into the store, starting at part number firstPart, with the
// expected kind of read.
struct StoredPartsCase
{
    const char* name;
    std::string header;
    std::vector<std::string> parts;
    Reads reads;
    std::size_t firstPart = 1;      // where the parts are stored
};

void PrintTo (const StoredPartsCase& c, std::ostream* os) { *os << c.name; }

class StoredParts : public CredentialParts,
                    public testing::WithParamInterface<StoredPartsCase> {};

// A header whose parts do not belong to it is torn: another process may be
// saving the record, and whoever decides by the read reads it again. A text
// that is no header at all is an unreadable record, nothing more.
TEST_P (StoredParts, LoadOnlyWhenEveryPartBelongsToTheHeader)
{
    // Writes the case's header and parts directly, skipping TokenStorage's save. None of these
    // cases may be reported as a failed read.
    const auto& c = GetParam();
    fakestore::credentials()[googleTarget] = c.header;
    for (std::size_t i = 0; i < c.parts.size(); ++i)
        fakestore::credentials()[googleTarget + "/" + std::to_string (i + c.firstPart)] = c.parts[i];

    const auto read = storage.readToken (OAuthProvider::google);
    EXPECT_EQ (read.found(), c.reads == Reads::record);
    EXPECT_EQ (read.torn, c.reads == Reads::torn);
    EXPECT_FALSE (read.failed());
    if (read.found())
    {
        // Every case that loads holds the user id "u".
        EXPECT_EQ (read.record.userId, "u");
    }
}

// Two different generation tags of 16 lowercase hex digits. The CapitalHexDigits and
// ShortGeneration cases show that other forms are not accepted.
const std::string generationA = "00000000000000a1";
const std::string generationB = "00000000000000b2";

// "v2|u|e|a" (8 characters) plus "|r|i|7|google" (13) give the length 21 that the headers state,
// so LengthDiffers, which claims 20, is torn. A trailing ":17" in a header names where its parts
// begin: parts stored there load, and parts at 1 are torn. A header naming ":2" is not a header at
// all. TooLongForItsParts claims 2544 bytes in one part and is rejected outright.
INSTANTIATE_TEST_SUITE_P (Auth, StoredParts, testing::Values (
    StoredPartsCase { "OneGeneration",          "parts:2:21:" + generationA,
                      { generationA + ":v2|u|e|a", generationA + ":|r|i|7|google" }, Reads::record },
    StoredPartsCase { "EarlierVersion",         "parts:2:21", { "v2|u|e|a", "|r|i|7|google" }, Reads::record },
    StoredPartsCase { "PartOfAnotherSave",      "parts:2:21:" + generationA,
                      { generationA + ":v2|u|e|a", generationB + ":|r|i|7|google" }, Reads::torn },
    StoredPartsCase { "PartWithoutGeneration",  "parts:2:21:" + generationA,
                      { generationA + ":v2|u|e|a", "|r|i|7|google" }, Reads::torn },
    StoredPartsCase { "PartMissing",            "parts:2:21:" + generationA, { generationA + ":v2|u|e|a" }, Reads::torn },
    StoredPartsCase { "LengthDiffers",          "parts:2:20:" + generationA,
                      { generationA + ":v2|u|e|a", generationA + ":|r|i|7|google" }, Reads::torn },
    StoredPartsCase { "CapitalHexDigits",       "parts:2:21:00000000000000A1",
                      { "00000000000000A1:v2|u|e|a", "00000000000000A1:|r|i|7|google" }, Reads::nothing },
    StoredPartsCase { "ShortGeneration",        "parts:2:21:a1", { "a1:v2|u|e|a", "a1:|r|i|7|google" }, Reads::nothing },
    StoredPartsCase { "TooLongForItsParts",     "parts:1:2544:" + generationA, { generationA + ":" + std::string (2544, 'x') }, Reads::nothing },
    StoredPartsCase { "PartsInTheSecondBank",   "parts:2:21:" + generationA + ":17",
                      { generationA + ":v2|u|e|a", generationA + ":|r|i|7|google" }, Reads::record, 17 },
    StoredPartsCase { "PartsInTheBankTheHeaderDoesNotName", "parts:2:21:" + generationA + ":17",
                      { generationA + ":v2|u|e|a", generationA + ":|r|i|7|google" }, Reads::torn },
    StoredPartsCase { "FirstPartThatStartsNoBank", "parts:2:21:" + generationA + ":2",
                      { generationA + ":v2|u|e|a", generationA + ":|r|i|7|google" }, Reads::nothing, 2 }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
