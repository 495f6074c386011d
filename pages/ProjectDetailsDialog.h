#pragma once

#include "ManageMembersDialog.h"
#include "ProjectDeletion.h"
#include "ProjectDialogsHost.h"

#include <ProjectRole.h>

#include <vector>

namespace pages
{
/** A project's details: its storage line, the user's role and its members;
    for the owner also an invitation by e-mail, Manage Members and Delete
    Project. Opens at once with "Loading members..." and replaces that with
    the loaded dialog when the members arrive, even when the user closed the
    loading one meanwhile.

    Message thread only; owned by the Projects page. A reopened dialog shows
    the project record copied when the first one opened; only its members are
    fetched anew. */
class ProjectDetailsDialog
{
public:
    explicit ProjectDetailsDialog (ProjectDialogsContext context);

    /** The loading dialog, then the members, then the loaded dialog (or an
        "Error" box), for the user the page shows now: once the page no
        longer shows them, no answer of its dialogs leads anywhere. */
    void show (const BackendClient::ProjectSummary& project);

    /** The dialog itself, for user, whose role in the project is role (read
        from the record when it came in); membersLoaded false gives the
        loading variant. */
    void showDialog (const backend::UserRef& user, const BackendClient::ProjectSummary& project, backend::ProjectRole role,
                     const std::vector<BackendClient::MemberSummary>& members, bool membersLoaded);

    /** One line per member: "address - role", ", pending" for an invitation
        not yet accepted; server text cleaned for display. */
    static juce::String memberLines (const std::vector<BackendClient::MemberSummary>& members);

    /** Button results of the loaded dialog. */
    enum Result { close = 0, invite = 2, deleteProject = 3, manageMembers = 4 };

private:
    void closeLoadingDialog();
    void sendInvitation (const backend::UserRef& user, const BackendClient::ProjectSummary& project,
                         const ui::DialogService::FormAnswer& answer);

    ProjectDialogsContext context;
    ui::DialogService::FormId loadingForm = 0;
    ManageMembersDialog manageMembersDialog;
    ProjectDeletion deletion;

    JUCE_DECLARE_NON_COPYABLE (ProjectDetailsDialog)
};
} // namespace pages
