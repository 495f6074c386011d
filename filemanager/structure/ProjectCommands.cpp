/*
 * Deletes a whole project after two dialogs, then sends the backend request. The first dialog is a
 * choice question; the second is a form where DELETE must be typed. The user is captured when the
 * first dialog opens and passed to every later step. Each step checks page.isSignedInAs for that
 * user, so a sign-out or a switch of user between dialogs ends the chain. Every dialog and backend
 * callback goes through ifAlive on the alive flag, which the destructor clears.
 */
#include "ProjectCommands.h"

#include "DisplayText.h"

namespace structure
{
using Icon = ui::DialogService::Icon;

ProjectCommands::ProjectCommands (filemanager::PagePort& owner, std::shared_ptr<BackendClient> client)
    : page (owner), backend (std::move (client))
{
}

ProjectCommands::~ProjectCommands()
{
    alive->store (false);
}

bool ProjectCommands::isDeleteConfirmation (const juce::String& typed)
{
    return ui::isTypedDeleteConfirmation (typed);
}

void ProjectCommands::confirmDeleteProject (const std::string& projectId, const juce::String& projectName)
{
    const auto user = page.getUser();
    page.getDialogs().askChoice (Icon::warning, "Delete Project",
                                 "This will permanently delete project \"" + projectName
                                     + "\", all its files, and remove all collaborators.\n\n"
                                       "This action CANNOT be undone.\n\nAre you sure?",
                                 { { "Cancel", 0 }, { "Delete Everything", 1 } },
        ifAlive (alive, [this, user, projectId] (int result)
        {
            // Only the "Delete Everything" button (1) goes on; Cancel (0) or any other result ends
            // here.
            if (result == 1 && page.isSignedInAs (user))
                askToTypeDelete (user, projectId);
        }));
}

void ProjectCommands::askToTypeDelete (const backend::UserRef& user, const std::string& projectId)
{
    ui::DialogService::Form form;
    form.icon = Icon::warning;
    form.title = "Final Confirmation";
    form.message = "Type DELETE to confirm project deletion:";
    form.textFields.push_back ({ "confirmText", {}, "Type DELETE", true });
    form.buttons = { { "Cancel", 0 }, { "Confirm Delete", 1, juce::KeyPress (juce::KeyPress::returnKey) } };

    page.getDialogs().askForm (form, ifAlive (alive, [this, user, projectId] (const ui::DialogService::FormAnswer& answer)
    {
        if (answer.result != 1 || ! page.isSignedInAs (user))
            return;

        // A wrong text ends the flow with a message; there is no second try, so the user must
        // start again.
        if (! isDeleteConfirmation (answer.text ("confirmText")))
        {
            page.getDialogs().showMessage (Icon::warning, "Cancelled",
                                           "You did not type DELETE correctly. Project was NOT deleted.");
            return;
        }
        deleteProject (user, projectId);
    }));
}

void ProjectCommands::deleteProject (const backend::UserRef& user, const std::string& projectId)
{
    const auto failed = [this] (const juce::String& message)
    {
        page.setStatusText ("Delete failed");
        page.getDialogs().showMessage (Icon::warning, "Delete Failed", message);
    };

    // Without a client the failure is reported at once, before any status text about deleting.
    if (! backend.hasClient())
        return failed ("Backend client not initialized");

    page.setStatusText ("Deleting project...");
    backend.deleteProject (user, projectId,
        ifAlive (alive, [this, failed] (bool success)
        {
            // A successful status that says "success": false deleted nothing.
            if (! success)
                return failed ("The server did not delete the project.");
            // The projects scope is reloaded so the deleted project leaves the list before the
            // status says so.
            page.reload (ScopeSet::projects());
            page.setStatusText ("Project deleted");
        }),
        ifAlive (alive, [failed] (const BackendClient::ErrorResponse& error)
        {
            // The server's message goes through displayTextOf before it is shown.
            failed (listing::displayTextOf (error.message));
        }));
}
} // namespace structure
