#pragma once

#include "AliveFlag.h"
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
