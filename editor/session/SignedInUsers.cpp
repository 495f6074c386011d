/*
 * Tracks each signed-in user of the process under a rising id. join stores the user with a
 * callback and returns a Membership whose destruction erases that id. anyoneOutside scans the
 * members for a user outside an account. endEveryoneOf calls the end callback of every member
 * inside an account.
 */
#include "SignedInUsers.h"

SignedInUsers::Membership::~Membership()
{
    // Erasing a missing id does nothing.
    registry.members.erase (id);
}

SignedInUsers& SignedInUsers::ofThisProcess()
{
    static SignedInUsers users;
    return users;
}

std::unique_ptr<SignedInUsers::Membership> SignedInUsers::join (ProviderUser user, std::function<void()> endForDeletion)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto id = nextId++;
    members.emplace (id, Member { std::move (user), std::move (endForDeletion) });
    return std::unique_ptr<Membership> (new Membership (*this, id));
}

bool SignedInUsers::anyoneOutside (const AccountIdentity& account) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (const auto& [id, member] : members)
        if (! account.includes (member.user))
            return true;

    // With nobody signed in this is false.
    return false;
}

std::vector<ProviderUser> SignedInUsers::endEveryoneOf (const AccountIdentity& account)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::vector<std::uint64_t> ids;
    // Ids are gathered first: an end callback may destroy its Membership and erase entries while
    // the map is walked.
    for (const auto& [id, member] : members)
        if (account.includes (member.user))
            ids.push_back (id);

    // Each ending leaves, and changes the map: look each one up again.
    std::vector<ProviderUser> ended;
    for (const auto id : ids)
    {
        const auto it = members.find (id);
        if (it == members.end())
            continue;

        // The user is copied before the callback runs, since the callback may erase this member.
        ended.push_back (it->second.user);
        // Copied out so the callback survives its member being erased while it runs.
        const auto end = it->second.endForDeletion;
        if (end)
            end();
    }
    return ended;
}
