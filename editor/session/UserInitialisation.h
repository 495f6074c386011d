#pragma once

#include "AliveFlag.h"
#include "BackendRecords.h"
#include "SessionBackend.h"
#include "SessionState.h"
#include "StoredCredential.h"

#include <functional>
#include <memory>

/** The backend's initialisation of a session's user, with one refresh and
    one retry when the backend refuses the access token (401), as every call
    with a token the backend may find expired gets. A final 401 tells whether
    the credential can never work again: so unless the one refresh failed
    only for now.

    One per session start; destroying it drops whatever answer is still to
    come. Message thread only. */
class UserInitialisation
{
public:
    struct Hooks
    {
        /** The refresh renewed the token, saved with the stored record; the
            retry carries it. */
        std::function<void (const std::string& newToken)> onTokenRenewed;
        std::function<void (const backend::InitializeResponse&)> onAnswered;
        std::function<void (const backend::ErrorResponse&, bool credentialRefusedForGood)> onFailed;
    };

    UserInitialisation (SessionBackend& backend, StoredCredential& credential, SessionUser user, Hooks hooks);
    ~UserInitialisation();

    /** Returns at once; exactly one hook of the outcome runs later. */
    void initializeBackendUser();

private:
    void onBackendInitSuccess (const backend::InitializeResponse& response);
    void onBackendInitFailure (const backend::ErrorResponse& error);

    SessionBackend& backend;
    StoredCredential& credential;
    SessionUser user;
    const Hooks hooks;
    bool refusedForGood = true;     // unless the one refresh failed only for now
    const AliveFlag aliveFlag = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (UserInitialisation)
};
