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

    Boxes are shown to the user the deletion was asked for only: once the
    page has gone, or shows another user or nobody, a late answer removes
    what is left of the deleted user (onDeletedAfterClose decides how much)
    and shows nothing, neither "Account Deleted" nor "Delete Failed"; a log
    line says what happened.

    Owned by the Account page, whose alive flag it is given: the page lowers
    it before this object goes. Message thread only. */
class AccountDeletion
{
public:
    /** Where the deletion stands; a new one starts only from idle. */
    enum class Step { idle, askingFirst, askingForWord, requestSent, showingDeleted };

    /** Removes what is left of a deleted user whom the page no longer
        shows; it must hold nothing of the page or its editor. */
    using AfterClose = std::function<void (const backend::UserRef& deleted)>;

    /** user and onDeletedAfterClose are the page's own: the deletion is for
        the user the page shows when it starts, and an answer to its
        questions counts only while the page still shows that user.
        onDeletedAfterClose runs instead of onDeleted when the request's
        answer finds the page gone, or showing nobody or another user. */
    AccountDeletion (std::shared_ptr<BackendClient> backend, std::shared_ptr<ui::DialogService> dialogs,
                     const backend::UserRef& user, const AfterClose& onDeletedAfterClose,
                     AliveFlag ownerAlive);

    /** Opens the first question, unless a deletion is already under way. */
    void start();

    /** The page's user signed out and the editor closed their boxes, whose
        answers never come: a deletion still asking, or showing that it is
        done, is over. One whose request went out still gets its answer. */
    void questionsClosed();

    Step getStep() const noexcept { return step; }

    /** Runs as soon as the backend has deleted the account, while the page
        still shows the user it was deleted for. */
    std::function<void()> onDeleted;

private:
    void askForWord (const backend::UserRef& forUser);
    void checkWord (const backend::UserRef& forUser, const juce::String& typed);
    void sendRequest (const backend::UserRef& forUser);
    void deleted (const backend::UserRef& forUser, const AfterClose& afterClose);
    bool showsStill (const backend::UserRef& forUser) const;
    void showDeleted();

    std::shared_ptr<BackendClient> backend;
    std::shared_ptr<ui::DialogService> dialogs;
    const backend::UserRef& user;
    const AfterClose& onDeletedAfterClose;
    Step step = Step::idle;
    const AliveFlag alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountDeletion)
};
