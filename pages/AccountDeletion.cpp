#include "AccountDeletion.h"

#include "BackendClient.h"
#include "Logger.h"
#include "TypedConfirmation.h"
#include "UserRequests.h"

using Icon = ui::DialogService::Icon;

namespace
{
constexpr const char* wordFieldName = "confirmText";
} // namespace

AccountDeletion::AccountDeletion (std::shared_ptr<BackendClient> client, std::shared_ptr<ui::DialogService> dialogService,
                                  const backend::UserRef& pageUser, const AfterClose& removeAfterClose,
                                  AliveFlag ownerAlive)
    : backend (std::move (client)), dialogs (std::move (dialogService)), user (pageUser),
      onDeletedAfterClose (removeAfterClose),
      alive (std::move (ownerAlive))
{
}

void AccountDeletion::start()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (step != Step::idle || dialogs == nullptr)
        return;

    step = Step::askingFirst;
    const auto forUser = user;
    dialogs->askChoice (Icon::warning, "Delete Account",
                        "This will permanently delete your account, all your files, and all data.\n\n"
                        "This action CANNOT be undone.\n\n"
                        "Are you sure?",
                        { { "Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey) }, { "Delete Everything", 1 } },
                        ifAlive (alive, [this, forUser] (int result)
                        {
                            // Asked for a user the page no longer shows: their
                            // sign-out ended this deletion (questionsClosed), and
                            // another may be under way.
                            if (user != forUser)
                                return;
                            if (result == 1)
                                askForWord (forUser);
                            else
                                step = Step::idle;
                        }));
}

void AccountDeletion::questionsClosed()
{
    if (step != Step::requestSent)
        step = Step::idle;
}

void AccountDeletion::askForWord (const backend::UserRef& forUser)
{
    step = Step::askingForWord;

    ui::DialogService::Form form;
    form.icon = Icon::warning;
    form.title = "Final Confirmation";
    form.message = "Type DELETE to confirm account deletion:";
    form.textFields = { { wordFieldName, {}, "Type DELETE", true } };
    form.buttons = { { "Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey) },
                     { "Confirm Delete", 1, juce::KeyPress (juce::KeyPress::returnKey) } };

    dialogs->askForm (form, ifAlive (alive, [this, forUser] (const ui::DialogService::FormAnswer& answer)
    {
        if (user != forUser)
            return;
        if (answer.result == 1)
            checkWord (forUser, answer.text (wordFieldName));
        else
            step = Step::idle;
    }));
}

void AccountDeletion::checkWord (const backend::UserRef& forUser, const juce::String& typed)
{
    if (! ui::isTypedDeleteConfirmation (typed))
    {
        step = Step::idle;
        dialogs->showMessage (Icon::warning, "Cancelled", "You did not type DELETE correctly. Account was NOT deleted.");
        return;
    }

    sendRequest (forUser);
}

void AccountDeletion::sendRequest (const backend::UserRef& forUser)
{
    if (backend == nullptr || ! backend::isSignedIn (forUser))
    {
        step = Step::idle;
        return;
    }

    step = Step::requestSent;

    // The user who asked for the deletion learns that it did not happen;
    // nobody else sees it.
    auto flag = alive;
    // Not ifAlive: a failure after the page went is still logged.
    const auto reportFailure = [flag, this, forUser]
    {
        if (! flag->load())
        {
            Logger::getInstance().warn ("Account deletion failed after its page closed");
            return;
        }

        step = Step::idle;
        if (showsStill (forUser))
            dialogs->showMessage (Icon::warning, "Delete Failed", "Could not delete account. Please try again later.");
        else
            Logger::getInstance().warn ("Account deletion failed for a user no longer signed in here");
    };

    auto onAnswered = [this, flag, forUser, afterClose = onDeletedAfterClose, reportFailure] (bool success, const std::string&)
    {
        // The answer said 2xx but not that the account is gone: nothing was
        // deleted, so nothing may be cleared locally either.
        if (! success)
        {
            Logger::getInstance().error ("Account deletion answered without success");
            reportFailure();
            return;
        }

        // Not ifAlive: once the page went the deletion still ends, through afterClose.
        if (flag->load())
            deleted (forUser, afterClose);
        else if (afterClose)
            afterClose (forUser);
    };

    // Sent even for a user who has ended meanwhile, and answered: the account
    // is gone at the backend whatever this editor did since, and so must be
    // its data here.
    backend::sendAs (forUser,
                     [client = backend, onAnswered] (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
                     {
                         // The answer holds the client: the editor's goes when the
                         // editor closes, and would drop it.
                         client->deleteAccount (provider, token,
                                                [client, onAnswered] (bool success, const std::string& message)
                                                {
                                                    onAnswered (success, message);
                                                },
                                                [client, onError] (int status, const std::string& message)
                                                {
                                                    onError ({ message, status });
                                                });
                     },
                     [reportFailure] (const backend::ErrorResponse&) { reportFailure(); },
                     backend::OnceEnded::answered);
}

void AccountDeletion::deleted (const backend::UserRef& forUser, const AfterClose& afterClose)
{
    Logger::getInstance().info ("Account deleted at the backend, removing its local data");

    // The page still shows the user: the editor signs them out, removes the
    // data and tells them. Otherwise the editor has moved on: what is left of
    // the user goes, and the user shown now is told nothing.
    if (showsStill (forUser))
    {
        if (onDeleted)
            onDeleted();
        postIfAlive (alive, [this] { showDeleted(); });
        return;
    }

    step = Step::idle;
    if (afterClose)
        afterClose (forUser);
}

bool AccountDeletion::showsStill (const backend::UserRef& forUser) const
{
    return forUser != nullptr && user == forUser && forUser->isSignedIn();
}

void AccountDeletion::showDeleted()
{
    step = Step::showingDeleted;
    dialogs->askChoice (Icon::info, "Account Deleted", "Your account and all data have been permanently deleted.",
                        { { "OK", 1, juce::KeyPress (juce::KeyPress::returnKey) } },
                        ifAlive (alive, [this] (int) { step = Step::idle; }));
}
