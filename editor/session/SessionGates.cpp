/*
 * Decides from the backend's initialise answer whether a session start is stopped, and shows that
 * stop's dialog. gateFor picks the gate, and hold shows it: the update notice at once, the
 * verification box on a later clock turn. Choosing "Resend Email" sends the verification again
 * through the backend as the user, then shows the result box. Each callback that reaches this
 * object is wrapped in ifAlive with the shared aliveFlag. Each path through a shown box ends in
 * one onDone call.
 */
#include "SessionGates.h"

#include "LogRedaction.h"
#include "Logger.h"
#include "PluginVersion.h"
#include "SessionTexts.h"
#include "UserRequests.h"
#include "VersionCompare.h"

namespace
{
using Icon = ui::DialogService::Icon;
} // namespace

// Shares ownership of the dialog service, backend and clock, so pending callbacks that hold them
// keep them alive.
SessionGates::SessionGates (std::shared_ptr<ui::DialogService> d, std::shared_ptr<SessionBackend> b,
                            std::shared_ptr<SessionClock> c)
    : dialogs (std::move (d)), backend (std::move (b)), clock (std::move (c))
{
}

SessionGates::~SessionGates()
{
    // Clears the flag that every ifAlive wrapper here was given, so answers and posted calls that
    // arrive later find it false.
    aliveFlag->store (false);
}

SessionGates::Gate SessionGates::gateFor (const backend::InitializeResponse& response)
{
    // An empty minimum means the backend set none, so no version check is made. This check comes
    // before the verified flag, so an unverified user on an old build sees only the update notice.
    if (! response.minPluginVersion.empty() && version::isVersionBelow (QM_PLUGIN_VERSION, response.minPluginVersion))
    {
        // The minimum comes from the response, so it goes through capForLog before it reaches the
        // log.
        Logger::getInstance().warn (std::string ("Plugin version ") + QM_PLUGIN_VERSION + " is below minimum "
                                    + capForLog (response.minPluginVersion) + " \xe2\x80\x94 blocking access");
        return Gate::updateRequired;
    }
    // A response with no version block and verified set gets none, so the session goes on.
    return response.verified ? Gate::none : Gate::emailNotVerified;
}

void SessionGates::hold (Gate gate, const backend::InitializeResponse& response, const backend::UserRef& user,
                         std::function<bool()> stillHeld, std::function<void()> onDone)
{
    switch (gate)
    {
        case Gate::updateRequired:
            // The update notice shows at once and does not consult stillHeld.
            showUpdateRequiredDialog (response.minPluginVersion, std::move (onDone));
            return;

        case Gate::emailNotVerified:
            // Whatever the user does in it, the session ends: they sign in
            // again once the address is verified.
            clock->post (ifAlive (aliveFlag, [this, user, sent = response.verificationSent, responseUserId = response.userId,
                                              stillHeld = std::move (stillHeld), onDone = std::move (onDone)]
            {
                // Checked when the posted call runs, so a session that moved on in the meantime
                // shows no box. The response fields are copied into the capture because response
                // is only a reference.
                if (stillHeld())
                    showEmailVerificationDialog (user, sent, responseUserId, onDone);
            }));
            return;

        // No box is shown and onDone is not called.
        case Gate::none:
            return;
    }
}

void SessionGates::showUpdateRequiredDialog (const std::string& minimumVersion, std::function<void()> onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The box's only button and closing it lead to the same place.
    dialogs->askChoice (Icon::warning, "Update Required",
                        sessiontexts::updateRequiredMessage (QM_PLUGIN_VERSION, minimumVersion),
                        { { "Download Update", 0 } },
                        ifAlive (aliveFlag, [this, onDone = std::move (onDone)] (int)
                        {
                            // The choice value is ignored, so closing the box also opens the
                            // download page before onDone.
                            dialogs->openUrl (sessiontexts::downloadPageUrl);
                            onDone();
                        }));
}

void SessionGates::showEmailVerificationDialog (const backend::UserRef& user, bool verificationSent,
                                                const std::string& responseUserId, std::function<void()> onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    dialogs->askChoice (Icon::info, "Email Verification Required",
                        sessiontexts::verificationMessage (verificationSent, juce::String::fromUTF8 (user->getEmail().c_str())),
                        { { "OK", 0 }, { "Resend Email", 1 } },
                        ifAlive (aliveFlag, [this, user, responseUserId, onDone = std::move (onDone)] (int result)
                        {
                            // Result 0 is "OK" and 1 is "Resend Email", as set in the button list
                            // above.
                            onVerificationDialogResult (result, user, responseUserId, onDone);
                        }));
}

void SessionGates::onVerificationDialogResult (int result, const backend::UserRef& user, const std::string& responseUserId,
                                               std::function<void()> onDone)
{
    // Any result but 1, whether "OK" or closing the box, ends at once with onDone.
    if (result != 1)
    {
        onDone();
        return;
    }

    // Each answer is shown on a later turn of the loop, never inside the
    // client's callback.
    const auto showLater = [this, onDone] (Icon icon, juce::String title, juce::String message)
    {
        clock->post (ifAlive (aliveFlag, [this, icon, title, message, onDone]
        {
            showVerificationEmailResult (icon, title, message, onDone);
        }));
    };

    // The address is converted once, here, for the success text.
    const auto email = juce::String::fromUTF8 (user->getEmail().c_str());
    // whileSignedIn drops the result when the user's sign-in has ended, so no result box appears
    // for a user who has gone.
    auto onSent = backend::whileSignedIn (user, ifAlive (aliveFlag, [showLater, email] (bool sent)
    {
        if (sent)
            showLater (Icon::info, "Email Sent", "A new verification link has been sent to " + email);
        else
            showLater (Icon::warning, "Failed to Send", "Could not send verification email. Please try again later.");
    }));

    // The sending lambda captures the backend pointer and copies of the id and address, not this,
    // so it does not rely on this object.
    backend::sendAs (user,
                     [sessionBackend = backend, responseUserId, address = user->getEmail(), onSent]
                     (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
                     {
                         sessionBackend->sendVerificationEmail (provider, token, responseUserId, address, onSent, std::move (onError));
                     },
                     ifAlive (aliveFlag, [showLater] (const backend::ErrorResponse& error)
                     {
                         // A failed request shows the backend's own message. A sent flag of false
                         // gets the fixed text above instead.
                         showLater (Icon::warning, "Failed to Send",
                                    "Could not send verification email: " + juce::String::fromUTF8 (error.message.c_str()));
                     }));
}

void SessionGates::showVerificationEmailResult (Icon icon, const juce::String& title, const juce::String& message,
                                                std::function<void()> onDone)
{
    // Its only button and closing both call onDone, so the resend path also ends with one onDone.
    dialogs->askChoice (icon, title, message, { { "OK", 0 } },
                        ifAlive (aliveFlag, [onDone = std::move (onDone)] (int) { onDone(); }));
}
