// A signed-in user's requests without a server: the sends are recorded and
// answered by the test, so every order of answers, renewals and sign-outs
// can be played out.

#include "MessagePump.h"

#include <SignedInUser.h>
#include <UserRequests.h>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using backend::ErrorResponse;
using backend::OnceEnded;
using backend::SignedInUser;

/** One request as the backend received it, with the way to fail it. */
struct Sent
{
    std::string token;
    backend::ErrorHandler fail;
};

/** Requests for one user: each send is recorded; failures handed on are
    counted per request. */
class UserRequests : public testing::Test
{
protected:
    std::shared_ptr<SignedInUser> user = std::make_shared<SignedInUser> ("google", "u1", "ada@example.test", "old");
    std::vector<Sent> sent;
    std::vector<std::string> failures;

    // The renewals the user asked for; the test answers them.
    std::vector<std::function<void (const std::string&)>> renewals;

    void SetUp() override
    {
        user->setRenewer ([this] (std::function<void (const std::string&)> done) { renewals.push_back (std::move (done)); });
    }

    void send (OnceEnded onceEnded = OnceEnded::dropped)
    {
        backend::sendAs (user, [this] (const std::string& provider, const std::string& token, backend::ErrorHandler fail)
        {
            EXPECT_EQ (provider, "google");
            sent.push_back ({ token, std::move (fail) });
        }, [this] (const ErrorResponse& error) { failures.push_back (std::to_string (error.statusCode)); }, onceEnded);
    }

    static ErrorResponse refused() { return { "Invalid or expired token", 401 }; }

    juce::ScopedJuceInitialiser_GUI juceInit;
};

TEST_F (UserRequests, RequestsRefusedTogetherShareOneRenewalAndAreSentAgainWithTheNewToken)
{
    for (int i = 0; i < 3; ++i)
        send();
    ASSERT_EQ (sent.size(), 3u);

    for (int i = 0; i < 3; ++i)
        sent[(size_t) i].fail (refused());

    ASSERT_EQ (renewals.size(), 1u) << "three refusals, one renewal";
    renewals[0] ("new");

    ASSERT_EQ (sent.size(), 6u);
    for (size_t i = 3; i < 6; ++i)
        EXPECT_EQ (sent[i].token, "new");
    EXPECT_EQ (user->getAccessToken(), "new");
    EXPECT_TRUE (failures.empty());

    // A request that was on its way with the old token is refused later: the
    // token has moved on, so it goes again at once, without a renewal.
    send();
    user->adoptToken ("newer");
    sent.back().fail (refused());
    EXPECT_EQ (renewals.size(), 1u);
    EXPECT_EQ (sent.back().token, "newer");
}

TEST_F (UserRequests, ARefusalAfterTheRenewalOrAFailedRenewalIsHandedOnOnce)
{
    send();
    sent[0].fail (refused());
    ASSERT_EQ (renewals.size(), 1u);
    renewals[0] ("new");
    ASSERT_EQ (sent.size(), 2u);

    // Refused again with the renewed token: no second renewal for it.
    sent[1].fail (refused());
    EXPECT_EQ (renewals.size(), 1u);
    EXPECT_EQ (failures, std::vector<std::string> { "401" });

    // Other failures are never renewed.
    send();
    sent[2].fail ({ "Internal", 500 });
    EXPECT_EQ (failures.size(), 2u);

    // No token to be had: the first refusal is what the caller hears.
    send();
    sent[3].fail (refused());
    ASSERT_EQ (renewals.size(), 2u);
    renewals[1] ({});
    EXPECT_EQ (failures.back(), "401");
    EXPECT_EQ (sent.size(), 4u);
}

TEST_F (UserRequests, NothingOfAUserWhoEndedIsSentOrHandedOn)
{
    send();
    send();
    sent[0].fail (refused());
    ASSERT_EQ (renewals.size(), 1u);

    user->end();
    EXPECT_FALSE (user->isSignedIn());

    // The renewal under way answers after the end: nothing is sent again.
    renewals[0] ("new");
    sent[1].fail ({ "Internal", 500 });
    send();

    EXPECT_EQ (sent.size(), 2u);
    EXPECT_TRUE (failures.empty());
    EXPECT_EQ (user->getAccessToken(), "old") << "a token renewed after the end is not taken";

    // Work already done in the user's name is still settled with their token.
    send (OnceEnded::answered);
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[2].token, "old");
    sent[2].fail (refused());
    EXPECT_EQ (failures, std::vector<std::string> { "401" });
    EXPECT_EQ (renewals.size(), 1u);
}

TEST_F (UserRequests, EndingAUserAnswersTheRenewalsThatWaitAndSuccessWrappersGoQuiet)
{
    send();
    sent[0].fail (refused());
    ASSERT_EQ (renewals.size(), 1u);

    bool delivered = false;
    auto onSuccess = backend::whileSignedIn (user, [&delivered] (int) { delivered = true; });

    // A renewer that finds the credential refused for good ends the user
    // before it answers.
    user->end();
    renewals[0] ({});
    onSuccess (1);

    EXPECT_FALSE (delivered);
    EXPECT_TRUE (failures.empty());
}
} // namespace
