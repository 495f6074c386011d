#pragma once

#include "AliveFlag.h"
#include "DialogService.h"
#include "SignedInUser.h"

#include <functional>
#include <memory>

class BackendClient;

/** Deleting the account from the Account page: a first question, a second
    that wants the word DELETE typed, the backend's "/api/user/delete" for
    the user the page shows, and, once the backend has deleted the account,
    the local clean-up at once (onDeleted, or onDeletedAfterClose when the
    page has gone by then) and the "Account Deleted" message, which only
    informs. Cancelling either question, a wrong word or a failed request
    leaves everything as it was, signed in.

    The clean-up cannot wait for the message: the user may close the editor,
    or the host may close it, before they dismiss it, and the credentials and
    files of a deleted account must not survive that. For the same reason the
    request keeps the backend client it goes through until it is answered:
    the editor's client goes with the editor, and with it the answer.

    Owned by the Account page, whose alive flag it is given: the page lowers
    it before this object goes, and every answer and result that arrives
    after that reaches only onDeletedAfterClose and the "Delete Failed" box.
    Message thread only. */
class AccountDeletion
{
public:
    /** Where the deletion stands; a new one starts only from idle. */
    enum class Step { idle, askingFirst, askingForWord, requestSent, showingDeleted };

    /** user and onDeletedAfterClose are the page's own, read when the
        request is sent. onDeletedAfterClose runs instead of onDeleted when the
        answer finds the page gone, or showing nobody or another user: it must
        hold nothing of the page or its editor. */
    AccountDeletion (std::shared_ptr<BackendClient> backend, std::shared_ptr<ui::DialogService> dialogs,
                     const backend::UserRef& user, const std::function<void()>& onDeletedAfterClose,
                     AliveFlag ownerAlive);

    /** Opens the first question, unless a deletion is already under way. */
    void start();

    Step getStep() const noexcept { return step; }

    /** Runs as soon as the backend has deleted the account, while the page
        still shows the user it was deleted for. */
    std::function<void()> onDeleted;

private:
    void askForWord();
    void checkWord (const juce::String& typed);
    void sendRequest();
    void deleted (const backend::UserRef& forUser, const std::function<void()>& afterClose);
    void showDeleted();

    std::shared_ptr<BackendClient> backend;
    std::shared_ptr<ui::DialogService> dialogs;
    const backend::UserRef& user;
    const std::function<void()>& onDeletedAfterClose;
    Step step = Step::idle;
    const AliveFlag alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountDeletion)
};
