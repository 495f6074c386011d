/*
 * Shows a project's details in two passes: show opens a loading form at once, then asks the
 * backend for the members and, when they arrive, closes that form and opens the full one.
 * loadingForm holds the open loading form's id between those passes, so closeLoadingDialog closes
 * it once. The full form gives an owner fields and buttons whose results go to sendInvitation, the
 * owned ProjectDeletion or ManageMembersDialog. Every callback is bound, through whileShowing or
 * answerFor, to the user taken in show.
 */
#include "ProjectDetailsDialog.h"

#include "MemberListComponent.h"

#include <utility>

namespace pages
{
// The three objects each hold their own copy of the same context.
ProjectDetailsDialog::ProjectDetailsDialog (ProjectDialogsContext c)
    : context (c),
      manageMembersDialog (c),
      deletion (c)
{
}

juce::String ProjectDetailsDialog::memberLines (const std::vector<BackendClient::MemberSummary>& members)
{
    juce::StringArray lines;
    for (const auto& m : members)
        lines.add (shown (m.email) + " - " + shown (m.role) + (m.status == "pending" ? ", pending" : ""));
    return lines.joinIntoString ("\n");
}

void ProjectDetailsDialog::show (const BackendClient::ProjectSummary& project)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto user = context.host.getSignedInUser();
    // The same parsed role goes to both showDialog calls, so the loaded form offers exactly what
    // the loading one was opened for.
    const auto role = backend::projectRoleFrom (project.role);   // the record's text, read once
    // No members and false give the loading variant, which stores its id in loadingForm.
    showDialog (user, project, role, {}, false);

    backend::sendAs (user,
                     [client = context.backend, projectId = project.id,
                      onMembers = answerFor<std::vector<BackendClient::MemberSummary>> (context, user,
                          [this, user, project, role] (const std::vector<BackendClient::MemberSummary>& members)
                          {
                              // The loading form is closed before the loaded one opens, so the two
                              // are never shown together.
                              closeLoadingDialog();
                              showDialog (user, project, role, members, true);
                          })]
                     (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
                     {
                         client->listMembers (provider, token, projectId, onMembers, std::move (onError));
                     },
                     answerFor<BackendClient::ErrorResponse> (context, user, [this] (const BackendClient::ErrorResponse& error)
                     {
                         // The error path also closes the loading form, so it never stays open
                         // behind the "Error" box.
                         closeLoadingDialog();
                         context.dialogs->showMessage (ui::DialogService::Icon::warning, "Error",
                                                       "Failed to load members: " + shown (error.message));
                     }));
}

// std::exchange resets loadingForm to 0 as it closes the form, so a second call does nothing.
void ProjectDetailsDialog::closeLoadingDialog()
{
    // Closing a form the user already closed does nothing.
    if (loadingForm != 0)
        context.dialogs->closeForm (std::exchange (loadingForm, 0));
}

void ProjectDetailsDialog::showDialog (const backend::UserRef& user, const BackendClient::ProjectSummary& project,
                                      backend::ProjectRole role,
                                      const std::vector<BackendClient::MemberSummary>& members, bool membersLoaded)
{
    JUCE_ASSERT_MESSAGE_THREAD

    ui::DialogService::Form form;
    form.title = shown (project.name);
    form.message = "Storage: " + context.host.getStorageFigure() + "\nYour role: " + shown (project.role);

    if (! membersLoaded)
    {
        form.extra = std::make_shared<MemberListComponent> ("Loading members...", 1);
        form.buttons = { { "Close", close } };
        // The loading form's callback ignores its answer; only its id matters, so the members'
        // arrival can close it.
        loadingForm = context.dialogs->askForm (form, [] (const ui::DialogService::FormAnswer&) {});
        return;
    }

    // The loaded form's id is not kept, so closeLoadingDialog never closes the loaded dialog.
    loadingForm = 0;
    form.extra = std::make_shared<MemberListComponent> (memberLines (members), static_cast<int> (members.size()));

    // Only the owner gets these controls; every other role sees just Close.
    if (role == backend::ProjectRole::owner)
    {
        form.textFields.push_back ({ "inviteEmail", {}, "Email to invite" });
        form.choiceFields.push_back ({ "inviteRole", { "Editor", "Viewer" }, 0, "Role" });
        form.buttons.push_back ({ "Invite", invite });
        // Manage Members appears only with more than one member: an owner alone gets Invite,
        // Delete Project and Close.
        if (members.size() > 1)
            form.buttons.push_back ({ "Manage Members...", manageMembers });
        form.buttons.push_back ({ "Delete Project", deleteProject });
    }

    form.buttons.push_back ({ "Close", close });

    context.dialogs->askForm (form, whileShowing (context, user,
                                                  [this, user, project, members] (const ui::DialogService::FormAnswer& answer)
    {
        // Close, and any other result, does nothing.
        switch (answer.result)
        {
            // The members captured with this form are the ones Manage Members receives, not a
            // fresh list.
            case invite:         sendInvitation (user, project, answer); break;
            case deleteProject:  deletion.start (user, project); break;
            case manageMembers:  manageMembersDialog.show (user, project, members); break;
            default:             break;
        }
    }));
}

void ProjectDetailsDialog::sendInvitation (const backend::UserRef& user, const BackendClient::ProjectSummary& project,
                                          const ui::DialogService::FormAnswer& answer)
{
    const auto address = answer.text ("inviteEmail").trim();

    // With no address, OK reopens the details through the host, which fetches the members anew;
    // what was chosen for the role is not kept.
    if (address.isEmpty())
    {
        context.dialogs->askChoice (ui::DialogService::Icon::warning, "Email Required",
                                    "Please enter an email address to invite.",
                                    { { "OK", 0, juce::KeyPress (juce::KeyPress::returnKey) } },
                                    whileShowing (context, user, [this, project] (int) { context.host.showProjectDetails (project); }));
        return;
    }

    // The choices are listed as Editor then Viewer, so index 1 sends "viewer" and any other index
    // sends "editor".
    const std::string role = answer.choice ("inviteRole") == 1 ? "viewer" : "editor";
    backend::sendAs (user,
                     [client = context.backend, projectId = project.id, address = address.toStdString(), role,
                      onInvited = answerFor<BackendClient::MemberSummary> (context, user, [this] (const BackendClient::MemberSummary&)
                      {
                          // After a sent invitation the host reloads its lists, so the new pending
                          // member appears when the details open again.
                          context.dialogs->showMessage (ui::DialogService::Icon::info, "Invited", "Invitation sent!");
                          context.host.projectsChanged();
                      })]
                     (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
                     {
                         client->inviteMember (provider, token, projectId, address, role, onInvited, std::move (onError));
                     },
                     errorBox (context, user, "Invite Failed"));
}
} // namespace pages
