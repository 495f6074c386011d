#pragma once

#include "AliveFlag.h"
#include "BackendRecords.h"
#include "SessionBackend.h"
#include "SignedInUser.h"

#include <functional>
#include <memory>

/** The backend's initialisation of a session's user, sent for that user
    (backend::sendAs): a refused token is renewed once, with every other
    request of the user refused meanwhile, and the initialisation sent again.
    Nothing of it is reported once the user has ended.

    One per session start; destroying it drops whatever answer is still to
    come. Message thread only. */
class UserInitialisation
{
public:
    struct Hooks
    {
        std::function<void (const backend::InitializeResponse&)> onAnswered;
        std::function<void (const backend::ErrorResponse&)> onFailed;
    };

    UserInitialisation (SessionBackend& backend, backend::UserRef user, Hooks hooks);
    ~UserInitialisation();

    /** Returns at once; exactly one hook of the outcome runs later, unless
        the user ends first. */
    void initializeBackendUser();

private:
    void onBackendInitSuccess (const backend::InitializeResponse& response);
    void onBackendInitFailure (const backend::ErrorResponse& error);

    SessionBackend& backend;
    const backend::UserRef user;
    const Hooks hooks;
    const AliveFlag aliveFlag = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (UserInitialisation)
};
