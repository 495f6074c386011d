/*
 * Checks that a DropGate, built from a lookup of the page's user and optionally one of the
 * session's user, reports which user takes drops, whether it is open, and whether it takes a given
 * file list. Holders keeps the users each case sets, and the gate's lookups read those fields
 * every time they are called. So a test can change the users after building the gate and see its
 * answers follow. The cases cover a page paired with a session and a page on its own.
 */
#include "DropGate.h"

#include <gtest/gtest.h>

using dragdrop::DropGate;

namespace
{
// Passing false calls end() on the new user, so the gate sees a user whose session is over.
backend::UserRef makeUser (const std::string& email, bool signedIn = true)
{
    auto user = std::make_shared<backend::SignedInUser> ("google", email, email, "token-of-" + email);
    if (! signedIn)
        user->end();
    return user;
}

/** Whom the page and the session hold, set by each case and read by the
    gate whenever it is asked. */
struct Holders
{
    backend::UserRef page, session;
    bool withSession = true;

    DropGate gate()
    {
        // Both lookups capture this, so the Holders must outlive the gate and every copy of it.
        auto pageUser = [this] { return page; };
        return withSession ? DropGate (pageUser, [this] { return session; }) : DropGate (pageUser);
    }
};
} // namespace

TEST (DropGate, TakesDropsOnlyForTheSessionsSignedInUserOnceThePageWorksForThem)
{
    const auto a = makeUser ("a@example.test"), b = makeUser ("b@example.test");
    const auto ended = makeUser ("ended@example.test", false);

    struct Case
    {
        const char* what;
        backend::UserRef page, session;
        bool withSession;
        backend::UserRef taker;
    };
    // With a session lookup, the taker is set only when page and session hold the same user and
    // that user has not ended. Any null, mismatch or ended user leaves no taker. On its own, the
    // page's user takes drops unless it is null or ended.
    const std::vector<Case> cases {
        { "signed in, the page works for the session's user", a, a, true, a },
        { "connecting: the page holds nobody yet", nullptr, nullptr, true, nullptr },
        { "the session is not signed in, the page still holds a user", a, nullptr, true, nullptr },
        { "the next user's session, the page still holds the previous user", a, b, true, nullptr },
        { "the session signed in, the page still holds nobody", nullptr, a, true, nullptr },
        { "the session's user has ended", ended, ended, true, nullptr },
        { "a page on its own with its signed-in user", a, nullptr, false, a },
        { "a page on its own holding nobody", nullptr, nullptr, false, nullptr },
        { "a page on its own whose user has ended", ended, nullptr, false, nullptr },
    };

    const juce::StringArray drop { "/tmp/take.wav" };
    for (const auto& c : cases)
    {
        Holders holders { c.page, c.session, c.withSession };
        const auto gate = holders.gate();
        EXPECT_EQ (gate.userTakingDrops(), c.taker) << c.what;
        EXPECT_EQ (gate.isOpen(), c.taker != nullptr) << c.what;
        EXPECT_EQ (gate.takes (drop), c.taker != nullptr) << c.what;
        // The drag holds no paths, so takes() refuses it even when the gate is open.
        EXPECT_FALSE (gate.takes ({})) << c.what << ": an empty drag is never taken";
    }
}

TEST (DropGate, AnswersForTheUsersOfTheMomentItIsAsked)
{
    Holders holders;
    const auto gate = holders.gate();
    // Copied before any user is set, to show that the copy reads the live holders rather than a
    // snapshot.
    const auto copy = gate;
    EXPECT_FALSE (gate.isOpen());

    const auto a = makeUser ("a@example.test");
    holders.session = a;
    EXPECT_FALSE (gate.isOpen()) << "the page does not hold the session's user yet";

    holders.page = a;
    EXPECT_TRUE (gate.isOpen());
    EXPECT_TRUE (copy.isOpen()) << "a copy asks the same holders";

    // Ending the user after both sides hold it closes the gate without touching the holders.
    a->end();
    EXPECT_FALSE (gate.isOpen()) << "the user's session is over";
}
