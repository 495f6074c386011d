// The credential store's calls against a store that never answers (the
// in-memory store of FakeCredentialStore.cpp, holding chosen calls): each
// call answers within its bound, and the calls of one credential keep their
// order even when one of them is stuck.

#include "CredentialStore.h"
#include "FakeCredentialStore.h"
#include "LogReader.h"
#include "ModuleThreads.h"
#include "TokenStorage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace credentialstoreboundtests
{
namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Op = fakestore::Operation;

using fakestore::googleTarget;
constexpr auto bound = 300ms;

// Slow machines and sanitizers stretch the wait for the call's thread, never
// by this much.
constexpr auto slack = 3s;

OAuthResult signedInWithTokenOf (const std::string& userId, std::size_t tokenBytes)
{
    OAuthResult result;
    result.success = true;
    result.userId = userId;
    result.email = "user@example.com";
    result.accessToken = std::string (tokenBytes, 'a');
    result.refreshToken = "refresh-" + userId;
    result.expiresIn = 3600;
    return result;
}

class StoreThatNeverAnswers : public testing::Test
{
protected:
    TokenStorage storage { bound };

    void SetUp() override { fakestore::reset(); }

    void TearDown() override
    {
        // The calls still held answer now; a call on each lane waits for them
        // to end, so that none runs on into the next test.
        fakestore::reset();
        TokenStorage patient;
        for (const auto provider : { OAuthProvider::google, OAuthProvider::discord })
            patient.readToken (provider);
    }

    template <typename Call>
    static Clock::duration timed (Call&& call)
    {
        const auto start = Clock::now();
        call();
        return Clock::now() - start;
    }
};

//==============================================================================
struct NeverAnsweringCase
{
    const char* name;
    Op held;
    std::string heldTarget;         // a prefix of the targets held
    bool storedInParts;             // the record there before the call
    enum { read, save, saveInParts, remove } call;
};

void PrintTo (const NeverAnsweringCase& c, std::ostream* os) { *os << c.name; }

class EveryCall : public StoreThatNeverAnswers,
                  public testing::WithParamInterface<NeverAnsweringCase> {};

TEST_P (EveryCall, AnswersFailedWithinItsBoundWhenTheStoreNeverAnswers)
{
    const auto& c = GetParam();
    ASSERT_TRUE (storage.saveToken (signedInWithTokenOf ("before", c.storedInParts ? 6000 : 10), OAuthProvider::google));
    fakestore::holdEvery (c.held, c.heldTarget);

    const testsupport::LogReader log;
    bool answered = true;
    const auto took = timed ([&]
    {
        switch (c.call)
        {
            case NeverAnsweringCase::read:
            {
                const auto read = storage.readToken (OAuthProvider::google);
                answered = ! read.failed();
                EXPECT_FALSE (read.torn);
                break;
            }
            case NeverAnsweringCase::save:         answered = storage.saveToken (signedInWithTokenOf ("after", 10), OAuthProvider::google); break;
            case NeverAnsweringCase::saveInParts:  answered = storage.saveToken (signedInWithTokenOf ("after", 6000), OAuthProvider::google); break;
            case NeverAnsweringCase::remove:       answered = storage.deleteToken (OAuthProvider::google); break;
        }
    });

    EXPECT_FALSE (answered) << "a call the store never answered counts as done";
    EXPECT_GE (took, bound);
    EXPECT_LT (took, bound + slack);
    EXPECT_EQ (log.linesContaining ("Keychain did not answer within 300 ms for: oauth_token_google").size(), 1u);
    EXPECT_EQ (fakestore::heldCount(), 1) << "the call is still stuck in the store, on a thread of its own";
}

INSTANTIATE_TEST_SUITE_P (Auth, EveryCall, testing::Values (
    NeverAnsweringCase { "ReadOfTheCredential", Op::read, googleTarget, false, NeverAnsweringCase::read },
    NeverAnsweringCase { "ReadOfAPart", Op::read, googleTarget + "/3", true, NeverAnsweringCase::read },
    NeverAnsweringCase { "Save", Op::write, googleTarget, false, NeverAnsweringCase::save },
    NeverAnsweringCase { "SaveOfTheLastPart", Op::write, googleTarget + "/19", true, NeverAnsweringCase::saveInParts },
    NeverAnsweringCase { "RemovalOfTheCredential", Op::remove, googleTarget, false, NeverAnsweringCase::remove },
    NeverAnsweringCase { "RemovalOfAPartPastTheRecord", Op::remove, googleTarget + "/9", true, NeverAnsweringCase::remove }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (StoreThatNeverAnswers, ALaterCallOfTheCredentialNeverOvertakesOneStuckInTheStore)
{
    ASSERT_TRUE (storage.saveToken (signedInWithTokenOf ("before", 10), OAuthProvider::google));

    // A save stuck in the store, then the user signs out.
    fakestore::holdEvery (Op::write, googleTarget);
    EXPECT_FALSE (storage.saveToken (signedInWithTokenOf ("renewed", 10), OAuthProvider::google));
    EXPECT_FALSE (storage.deleteToken (OAuthProvider::google))
        << "the removal ran beside the stuck save, which may still land after it";

    // Another credential's calls do not wait for it.
    const auto took = timed ([this] { EXPECT_EQ (storage.readToken (OAuthProvider::discord).answer, auth::TokenRead::Answer::none); });
    EXPECT_LT (took, bound);

    // The store answers the save at last. The removal, whose asker was told
    // it failed, never runs after it: the caller tries again.
    fakestore::release();
    TokenStorage patient;
    const auto read = patient.readToken (OAuthProvider::google);
    ASSERT_TRUE (read.found());
    EXPECT_EQ (read.record.userId, "renewed");

    EXPECT_TRUE (storage.deleteToken (OAuthProvider::google));
    EXPECT_EQ (patient.readToken (OAuthProvider::google).answer, auth::TokenRead::Answer::none);
}

TEST_F (StoreThatNeverAnswers, ARemovalAskedWhileTheModuleEndsStillRuns)
{
    ASSERT_TRUE (storage.saveToken (signedInWithTokenOf ("signed-out", 10), OAuthProvider::google));

    // The module's end is under way, waiting for one of its threads: no new
    // thread starts until it is over.
    std::promise<void> letBusyThreadEnd;
    ASSERT_TRUE (backend::ModuleThreads::getInstance().start ([ending = letBusyThreadEnd.get_future().share()] { ending.wait(); }, {}));
    auto drain = std::async (std::launch::async, [] { return backend::ModuleThreads::getInstance().drain (20s); });

    const auto deadline = Clock::now() + 10s;
    while (backend::ModuleThreads::getInstance().start ([] {}, {}) && Clock::now() < deadline)
        std::this_thread::yield();

    const testsupport::LogReader log;
    EXPECT_TRUE (storage.deleteToken (OAuthProvider::google));
    EXPECT_TRUE (fakestore::credentials().empty());
    EXPECT_TRUE (log.contains ("runs on the asking thread"));

    letBusyThreadEnd.set_value();
    EXPECT_EQ (drain.get(), 0);
}
} // namespace
} // namespace credentialstoreboundtests
