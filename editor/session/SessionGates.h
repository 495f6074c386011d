#pragma once

#include "AliveFlag.h"
#include "BackendRecords.h"
#include "DialogService.h"
#include "SessionBackend.h"
#include "SessionClock.h"
#include "SignedInUser.h"

#include <functional>
#include <memory>
#include <string>

/** The boxes that stop a session start before the pages: the update notice
    ("Update Required") and the e-mail verification ("Email Verification
    Required") with its resend and the resend's result ("Email Sent", "Failed
    to Send"). Each way through them ends in one call of onDone, after which
    the session logs out.

    The boxes go through the editor's dialog service, which closes them when
    the editor goes. Message thread only; nothing runs once this is gone. */
class SessionGates
{
public:
    SessionGates (std::shared_ptr<ui::DialogService> dialogs, std::shared_ptr<SessionBackend> backend,
                  std::shared_ptr<SessionClock> clock);
    ~SessionGates();

    /** Which box, if any, the backend's answer to the user's initialisation
        stops the session start at: the update notice for a plug-in version
        below the minimum (said in the log), else the verification for an
        address not verified. */
    enum class Gate { none, updateRequired, emailNotVerified };
    static Gate gateFor (const backend::InitializeResponse& response);

    /** Shows gate's box for response and user: the update notice at once,
        the verification on a later turn, while stillHeld() says the session
        still waits at it. onDone once it is dismissed in any way. */
    void hold (Gate gate, const backend::InitializeResponse& response, const backend::UserRef& user,
               std::function<bool()> stillHeld, std::function<void()> onDone);

    /** Dismissed in any way: the download page opens, then onDone. */
    void showUpdateRequiredDialog (const std::string& minimumVersion, std::function<void()> onDone);

    /** "OK" or closing: onDone. "Resend Email": the e-mail is sent again for
        responseUserId, as user, and its result box shown; dismissing that:
        onDone. Nothing of it is shown once user has ended. */
    void showEmailVerificationDialog (const backend::UserRef& user, bool verificationSent,
                                      const std::string& responseUserId, std::function<void()> onDone);

private:
    void onVerificationDialogResult (int result, const backend::UserRef& user, const std::string& responseUserId,
                                     std::function<void()> onDone);
    void showVerificationEmailResult (ui::DialogService::Icon icon, const juce::String& title,
                                      const juce::String& message, std::function<void()> onDone);

    const std::shared_ptr<ui::DialogService> dialogs;
    const std::shared_ptr<SessionBackend> backend;
    const std::shared_ptr<SessionClock> clock;
    const AliveFlag aliveFlag = makeAliveFlag();

    JUCE_DECLARE_NON_COPYABLE (SessionGates)
};
