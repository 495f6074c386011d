#pragma once

#include "AccountIdentity.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

/** The users the editors of this process have signed in. The drag cache, the
    application-data folder and the log are shared by every editor of the
    process: what one editor clears at a sign-out or an account deletion must
    spare the users signed in in the others, and a deleted account's other
    windows must end with it.

    A session holds a Membership for its user while it has one: from the
    restore or the session start that gives it its user until that user
    leaves (sign-out, a session start that fails, the session's end); the
    Membership's destruction leaves. A Membership must not outlive its
    registry.

    Process-wide (ofThisProcess); tests make their own. Message thread only,
    without a lock: every editor of a process runs on its message thread. */
class SignedInUsers
{
public:
    class Membership
    {
    public:
        ~Membership();

    private:
        friend class SignedInUsers;
        Membership (SignedInUsers& registry, std::uint64_t id) : registry (registry), id (id) {}

        SignedInUsers& registry;
        const std::uint64_t id;

        JUCE_DECLARE_NON_COPYABLE (Membership)
    };

    SignedInUsers() = default;

    static SignedInUsers& ofThisProcess();

    /** user is signed in until the Membership goes. endForDeletion ends that
        session when its account is deleted elsewhere (endEveryoneOf); it may
        destroy the Membership, and must call nothing else of the registry. */
    [[nodiscard]] std::unique_ptr<Membership> join (ProviderUser user, std::function<void()> endForDeletion);

    /** Someone is signed in whose user is not of account. */
    bool anyoneOutside (const AccountIdentity& account) const;

    /** Someone is signed in. */
    bool anyone() const noexcept { return ! members.empty(); }

    /** Ends the session of everyone signed in whose user is of account (the
        account was deleted); their users. */
    std::vector<ProviderUser> endEveryoneOf (const AccountIdentity& account);

private:
    struct Member
    {
        ProviderUser user;
        std::function<void()> endForDeletion;
    };

    std::map<std::uint64_t, Member> members;
    std::uint64_t nextId = 1;

    JUCE_DECLARE_NON_COPYABLE (SignedInUsers)
};
