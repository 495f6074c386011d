// The provider's requests off the message thread: the work runs on a thread
// of its own while the message loop goes on, and its outcome comes back on
// the message thread once, unless it was dropped or its owner is gone.

#include "MessagePump.h"
#include "ProviderRequests.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace providerrequeststests
{
namespace
{
using namespace std::chrono_literals;
using testsupport::pumpFor;
using testsupport::pumpUntil;

/** Work that waits until the test lets it answer, and tells where it ran. */
struct HeldWork
{
    std::shared_ptr<juce::WaitableEvent> release = std::make_shared<juce::WaitableEvent> (true);
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<std::atomic<bool>> ranOnMessageThread = std::make_shared<std::atomic<bool>> (false);

    auth::ProviderRequests::Work work (std::string token) const
    {
        return [release = release, finished = finished, onMessageThread = ranOnMessageThread, token]
        {
            onMessageThread->store (juce::MessageManager::getInstance()->isThisTheMessageThread());
            // The wait ends after 20000 ms even if nobody signals, so the worker thread finishes
            // in either case; the tests signal well before that.
            release->wait (20000);
            OAuthResult result;
            result.success = true;
            result.accessToken = token;
            // Set just before the result is returned, so the second test can tell that dropped or
            // orphaned work really ran to its end and that the missing callback is not just a slow
            // thread.
            finished->store (true);
            return result;
        };
    }
};

struct Answers
{
    int calls = 0;
    OAuthResult last;
    bool onMessageThread = false;

    auth::ProviderRequests::Completion completion()
    {
        // Captures this, so each Answers must outlive any callback it hands out; every test keeps
        // its Answers alive across all of its pumping.
        return [this] (const OAuthResult& r)
        {
            ++calls;
            last = r;
            // Records where the most recent call ran; the first test expects true, because
            // completions must arrive on the message loop and not on the worker.
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        };
    }
};

class ProviderRequestsTest : public testing::Test
{
protected:
    // Sets up the MessageManager for each test, with the test's own thread as the message thread,
    // which the isThisTheMessageThread checks compare against.
    const juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F (ProviderRequestsTest, TheWorkRunsOffTheMessageThreadAndItsOutcomeComesBackOnItOnce)
{
    auth::ProviderRequests requests;
    HeldWork held;
    Answers answers;

    requests.run (held.work ("new-token"), answers.completion());
    EXPECT_EQ (answers.calls, 0) << "never inside the call";

    // The loop is pumped for 100 ms while the work blocks on release, so a count that stays at 0
    // shows the completion waits for the work.
    pumpFor (100ms);
    EXPECT_EQ (answers.calls, 0) << "the loop runs on while the work waits";
    EXPECT_FALSE (held.ranOnMessageThread->load());

    held.release->signal();
    // The extra 100 ms of pumping after the first call gives a duplicate completion time to land,
    // which would make calls 2.
    ASSERT_TRUE (pumpUntil ([&] { return answers.calls > 0; }));
    pumpFor (100ms);
    EXPECT_EQ (answers.calls, 1);
    EXPECT_TRUE (answers.onMessageThread);
    EXPECT_EQ (answers.last.accessToken, "new-token");
}

TEST_F (ProviderRequestsTest, ADroppedRequestOrOneWhoseOwnerIsGoneNeverCallsBack)
{
    HeldWork dropped, orphaned, kept;
    Answers droppedAnswers, orphanedAnswers, keptAnswers;

    auth::ProviderRequests requests;
    const auto droppedId = requests.run (dropped.work ("dropped"), droppedAnswers.completion());
    requests.run (kept.work ("kept"), keptAnswers.completion());
    // Drops by the id that run returned, after both requests have started; kept still answering
    // shows that dropping one id leaves the others alone.
    requests.drop (droppedId);
    {
        // gone is destroyed at the closing brace while its work is still blocked on release, so
        // that work finishes after its owner no longer exists.
        auth::ProviderRequests gone;
        gone.run (orphaned.work ("orphaned"), orphanedAnswers.completion());
    }

    for (auto* held : { &dropped, &orphaned, &kept })
        held->release->signal();

    // Waiting until dropped and orphaned have finished proves their work ended; the further 200 ms
    // of pumping lets any stray completion arrive before the zero counts are checked.
    ASSERT_TRUE (pumpUntil ([&] { return keptAnswers.calls > 0 && dropped.finished->load() && orphaned.finished->load(); }));
    pumpFor (200ms);
    EXPECT_EQ (keptAnswers.last.accessToken, "kept");
    EXPECT_EQ (droppedAnswers.calls, 0);
    EXPECT_EQ (orphanedAnswers.calls, 0);
}

TEST_F (ProviderRequestsTest, WorkThatThrowsEndsInAFailure)
{
    auth::ProviderRequests requests;
    Answers answers;
    // The exception must not escape the worker: the expected errorMessage is a fixed prefix
    // followed by the exception's what() text.
    requests.run ([]() -> OAuthResult { throw std::runtime_error ("out of luck"); }, answers.completion());

    ASSERT_TRUE (pumpUntil ([&] { return answers.calls > 0; }));
    EXPECT_FALSE (answers.last.success);
    EXPECT_EQ (answers.last.errorMessage, "The request failed unexpectedly: out of luck");
}
} // namespace
} // namespace providerrequeststests
