#pragma once

#include "AccountCredentials.h"
#include "AliveFlag.h"
#include "DialogService.h"

#include <functional>
#include <memory>

class BackendClient;

/** Deleting the account from the Account page: a first question, a second
    that wants the word DELETE typed, the backend's "/api/user/delete", and
    the "Account Deleted" message, after which onDeleted hands over to the
    editor. Cancelling either question, a wrong word or a failed request
    leaves everything as it was, signed in.

    Owned by the Account page, whose alive flag it is given: the page lowers
    it before this object goes, and every answer and result that arrives
    after that does nothing. Message thread only. */
class AccountDeletion
{
public:
    /** Where the deletion stands; a new one starts only from idle. */
    enum class Step { idle, askingFirst, askingForWord, requestSent, showingDeleted };

    AccountDeletion (std::shared_ptr<BackendClient> backend, std::shared_ptr<ui::DialogService> dialogs,
                     const AccountCredentials& credentials, AliveFlag ownerAlive);

    /** Opens the first question, unless a deletion is already under way. */
    void start();

    Step getStep() const noexcept { return step; }

    /** Runs once the user has dismissed "Account Deleted". */
    std::function<void()> onDeleted;

private:
    void askForWord();
    void checkWord (const juce::String& typed);
    void sendRequest();
    void showDeleted();

    std::shared_ptr<BackendClient> backend;
    std::shared_ptr<ui::DialogService> dialogs;
    const AccountCredentials& credentials;
    Step step = Step::idle;
    const AliveFlag alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountDeletion)
};
