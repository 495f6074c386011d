#pragma once

#include "ProjectDialogsHost.h"

#include <ProjectRole.h>

#include <vector>

namespace pages
{
/** A member the owner may manage: anyone but the owner. Copies of the
    fields the dialog needs, so the chain of dialogs holds no record of the
    page's, with the role read once from the record's text. */
struct ManageableMember
{
    std::string id, email, displayName;
    backend::ProjectRole role = backend::ProjectRole::unknown;
    std::string roleName;   ///< as the record named the role: shown, never compared
    std::string status;
};

/** The owner's "Manage Members" dialog: make a member editor or viewer,
    remove them, or hand them the project; each change confirmed where it
    cannot be undone, and the project's details reopened afterwards.
    Message thread only; owned by the project details dialog. */
class ManageMembersDialog
{
public:
    explicit ManageMembersDialog (ProjectDialogsContext context);

    /** Opens the dialog for user, whose details dialog asked; does nothing
        when no member but the owner exists. Once the page no longer shows
        user, no answer leads anywhere. */
    void show (const backend::UserRef& user, const BackendClient::ProjectSummary& project,
               const std::vector<BackendClient::MemberSummary>& members);

    /** Every member whose role is not "owner", in the order received. */
    static std::vector<ManageableMember> manageable (const std::vector<BackendClient::MemberSummary>& members);

    /** "address (role)", with " [pending]" for an invitation not yet accepted. */
    static juce::String itemText (const ManageableMember& member);

    enum Action { setEditor = 0, setViewer, remove, transfer };

private:
    void apply (const backend::UserRef& user, const BackendClient::ProjectSummary& project, const ManageableMember& member,
                int action);
    void setRole (const backend::UserRef& user, const BackendClient::ProjectSummary& project, const ManageableMember& member,
                  const std::string& role);
    void confirm (const backend::UserRef& user, const BackendClient::ProjectSummary& project, const ManageableMember& member,
                  Action action);

    ProjectDialogsContext context;

    JUCE_DECLARE_NON_COPYABLE (ManageMembersDialog)
};
} // namespace pages
