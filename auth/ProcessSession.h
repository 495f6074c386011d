#pragma once

#include "OAuthProvider.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

/** The signed-in user of this process, written at every session start and
    cleared at logout, so an editor opened later in the same process signs in
    without the credential store. Shared by every editor without a lock: they
    all run on the message thread. */
struct ProcessSession
{
    std::string provider;       // lower-case provider name
    std::string accessToken;
    std::string userId;
    std::string email;
    bool valid = false;         // saved and not cleared since
    std::int64_t expiresAt = 0; // Unix seconds when the access token runs out; 0 when it never does or is not known

    /** A new editor adopts the session only when it is valid, has a token
        and names its user: a session without a user id is nobody's. */
    bool isUsable() const noexcept { return valid && ! accessToken.empty() && ! userId.empty(); }

    /** The session is valid and names this provider's user: only then may a
        session of that user write or clear it. No user without an id is
        this session's, whatever it holds. */
    bool isOf (const std::string& providerName, const std::string& user) const noexcept
    {
        return valid && ! user.empty() && provider == providerName && userId == user;
    }
};

/** The process's session, created empty on first use and kept until unload. */
ProcessSession& getProcessSession();

/** The provider of a session's provider name: "google", "github", "discord" or
    "microsoft", compared exactly; Google for anything else. */
OAuthProvider providerIndexFromName (const juce::String& name);
