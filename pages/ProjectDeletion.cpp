/*
 * Chains three asynchronous steps to delete a project: a warning choice, a form in which the word
 * must be typed, and the delete request. Each dialog callback is wrapped in whileShowing with the
 * user given to start, so a later step runs only while the page still shows that user. The
 * request's result passes through succeededOrBox and errorBox, so a false success flag and a
 * backend error both end in a "Delete Failed" box, and success makes the host reload its projects.
 */
#include "ProjectDeletion.h"

namespace pages
{
namespace
{
// Both dialogs use 1 to go ahead and 0 for Cancel, so any other result stops the flow.
constexpr int deletionConfirmed = 1;
} // namespace

ProjectDeletion::ProjectDeletion (ProjectDialogsContext c)
    : context (std::move (c))
{
}

void ProjectDeletion::start (const backend::UserRef& user, const BackendClient::ProjectSummary& project)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto message = "This will permanently delete project \"" + shown (project.name)
                         + "\", all its files, and remove all collaborators.\n\n"
                           "This action CANNOT be undone.\n\nAre you sure?";

    context.dialogs->askChoice (ui::DialogService::Icon::warning, "Delete Project", message,
                                { { "Cancel", 0 }, { "Delete Everything", deletionConfirmed } },
                                whileShowing (context, user, [this, user, projectId = project.id] (int result)
                                {
                                    if (result == deletionConfirmed)
                                        askToType (user, projectId);
                                }));
}

void ProjectDeletion::askToType (const backend::UserRef& user, const std::string& projectId)
{
    ui::DialogService::Form form;
    form.icon = ui::DialogService::Icon::warning;
    form.title = "Final Confirmation";
    form.message = "Type DELETE to confirm project deletion:";
    form.textFields.push_back ({ "confirmText", {}, "Type DELETE", true });
    // Return sets off Confirm Delete; this form gives Cancel no key.
    form.buttons = { { "Cancel", 0 },
                     { "Confirm Delete", deletionConfirmed, juce::KeyPress (juce::KeyPress::returnKey) } };

    context.dialogs->askForm (form, whileShowing (context, user,
                                                  [this, user, projectId] (const ui::DialogService::FormAnswer& answer)
    {
        if (answer.result != deletionConfirmed)
            return;

        // Whether the typed text counts as the word is decided by ui::isTypedDeleteConfirmation; a
        // wrong word sends no request.
        if (! ui::isTypedDeleteConfirmation (answer.text ("confirmText")))
        {
            context.dialogs->showMessage (ui::DialogService::Icon::warning, "Cancelled",
                                          "You did not type DELETE correctly. Project was NOT deleted.");
            return;
        }

        send (user, projectId);
    }));
}

void ProjectDeletion::send (const backend::UserRef& user, const std::string& projectId)
{
    // deleteProject answers with a flag, so the success path goes through succeededOrBox rather
    // than answerFor.
    backend::sendAs (user,
                     [client = context.backend, projectId,
                      onDeleted = succeededOrBox (context, user, "Delete Failed", [&host = context.host] { host.projectsChanged(); })]
                     (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
                     {
                         client->deleteProject (provider, token, projectId, onDeleted, std::move (onError));
                     },
                     errorBox (context, user, "Delete Failed"));
}
} // namespace pages
