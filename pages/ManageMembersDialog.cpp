/*
 * Runs Manage Members for one project. A form picks a member who is not an owner and one of four
 * actions. Role changes go straight to the backend, while removal and ownership transfer first ask
 * for confirmation. Each success tells the host that projects changed and reopens the project's
 * details. Dialog callbacks are wrapped by whileShowing, and backend answers by answerFor or
 * succeededOrBox with errorBox for failures, all given the context and the user the flow started
 * for. Requests go through backend::sendAs, whose lambda receives provider, token and an error
 * handler and calls the context's backend client.
 */
#include "ManageMembersDialog.h"

namespace pages
{
namespace
{
// Both values are 1 but belong to different dialogs; in each one Cancel returns 0.
constexpr int applyResult = 1;
constexpr int memberChangeConfirmed = 1;
} // namespace

ManageMembersDialog::ManageMembersDialog (ProjectDialogsContext c)
    : context (std::move (c))
{
}

// Owners are dropped by their parsed role. The raw role text is kept as well, for display, and the
// input order is preserved.
std::vector<ManageableMember> ManageMembersDialog::manageable (const std::vector<BackendClient::MemberSummary>& members)
{
    std::vector<ManageableMember> result;
    for (const auto& m : members)
        if (const auto role = backend::projectRoleFrom (m.role); role != backend::ProjectRole::owner)
            result.push_back ({ m.id, m.email, m.displayName, role, m.role, m.status });
    return result;
}

juce::String ManageMembersDialog::itemText (const ManageableMember& member)
{
    return shown (member.email) + " (" + shown (member.roleName) + ")" + (member.status == "pending" ? " [pending]" : "");
}

void ManageMembersDialog::show (const backend::UserRef& user, const BackendClient::ProjectSummary& project,
                                const std::vector<BackendClient::MemberSummary>& members)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto candidates = manageable (members);
    // With no one to manage, no dialog opens and the project details are not reshown either.
    if (candidates.empty())
        return;

    juce::StringArray items;
    // The items are built before candidates is moved into the callback, in the same order, so a
    // chosen item index is also an index into candidates.
    for (const auto& member : candidates)
        items.add (itemText (member));

    ui::DialogService::Form form;
    form.title = "Manage Members";
    form.message = "Select a member and an action:";
    form.choiceFields.push_back ({ "memberSelect", items, 0, "Member" });
    // apply compares the chosen index with setEditor, setViewer, remove and transfer, so this item
    // order and those values must stay in step.
    form.choiceFields.push_back ({ "actionSelect",
                                   { "Set as Editor", "Set as Viewer", "Remove from Project", "Transfer Ownership" },
                                   0, "Action" });
    form.buttons = { { "Apply", applyResult }, { "Cancel", 0 } };

    context.dialogs->askForm (form, whileShowing (context, user,
        [this, user, project, candidates = std::move (candidates)] (const ui::DialogService::FormAnswer& answer)
        {
            if (answer.result != applyResult)
            {
                context.host.showProjectDetails (project);
                return;
            }

            const auto index = answer.choice ("memberSelect");
            const auto action = answer.choice ("actionSelect");
            // The action index is checked only for being negative: a larger value reaches apply's
            // default case and does nothing.
            if (index < 0 || index >= static_cast<int> (candidates.size()) || action < 0)
                return;

            apply (user, project, candidates[static_cast<std::size_t> (index)], action);
        }));
}

void ManageMembersDialog::apply (const backend::UserRef& user, const BackendClient::ProjectSummary& project,
                                 const ManageableMember& member, int action)
{
    switch (action)
    {
        case setEditor:
            // Choosing the role the member already has sends no request and only shows an info
            // box.
            if (member.role == backend::ProjectRole::editor)
                context.dialogs->showMessage (ui::DialogService::Icon::info, "No Change", "Member is already an editor.");
            else
                setRole (user, project, member, "editor");
            break;

        case setViewer:
            if (member.role == backend::ProjectRole::viewer)
                context.dialogs->showMessage (ui::DialogService::Icon::info, "No Change", "Member is already a viewer.");
            else
                setRole (user, project, member, "viewer");
            break;

        case remove:
            confirm (user, project, member, remove);
            break;

        case transfer:
            // Only a status of exactly "accepted" may receive ownership; a pending or any other
            // status stops here with a warning.
            if (member.status != "accepted")
                context.dialogs->showMessage (ui::DialogService::Icon::warning, "Cannot Transfer",
                                              "Member must accept their invitation first.");
            else
                confirm (user, project, member, transfer);
            break;

        default:
            break;
    }
}

void ManageMembersDialog::setRole (const backend::UserRef& user, const BackendClient::ProjectSummary& project,
                                   const ManageableMember& member, const std::string& role)
{
    // The request lambda copies the ids and the role rather than holding the member or project.
    // The returned member summary is ignored, and the host is just told to refresh.
    backend::sendAs (user,
                     [client = context.backend, projectId = project.id, memberId = member.id, role,
                      onChanged = answerFor<BackendClient::MemberSummary> (context, user,
                          [&host = context.host, project] (const BackendClient::MemberSummary&)
                          {
                              host.projectsChanged();
                              host.showProjectDetails (project);
                          })]
                     (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
                     {
                         client->updateMemberRole (provider, token, projectId, memberId, role, onChanged, std::move (onError));
                     },
                     errorBox (context, user, "Update Failed"));
}

void ManageMembersDialog::confirm (const backend::UserRef& user, const BackendClient::ProjectSummary& project,
                                   const ManageableMember& member, Action action)
{
    // One confirmation serves both actions. The removing flag picks every text and the backend
    // call, and only the member's id goes into the callback.
    const bool removing = action == remove;
    const auto title = removing ? juce::String ("Remove Member") : juce::String ("Transfer Ownership");
    const auto message = removing ? "Remove " + shown (member.email) + " from this project?"
                                  : "Transfer ownership to " + shown (member.email) + "?\n\nYou will become an editor.";
    const auto button = removing ? juce::String ("Remove") : juce::String ("Transfer");

    context.dialogs->askChoice (ui::DialogService::Icon::warning, title, message,
                                { { button, memberChangeConfirmed }, { "Cancel", 0 } },
                                whileShowing (context, user, [this, user, project, memberId = member.id, removing] (int result)
    {
        if (result != memberChangeConfirmed)
        {
            context.host.showProjectDetails (project);
            return;
        }

        const auto failureTitle = removing ? juce::String ("Remove Failed") : juce::String ("Transfer Failed");
        // failureTitle is passed to both succeededOrBox and errorBox, so both failure paths show
        // the same title. onDone is built first so that it can be copied into the request lambda.
        auto onDone = succeededOrBox (context, user, failureTitle, [&host = context.host, project]
        {
            host.projectsChanged();
            host.showProjectDetails (project);
        });

        backend::sendAs (user,
                         [client = context.backend, projectId = project.id, memberId, removing, onDone]
                         (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
                         {
                             if (removing)
                                 client->removeMember (provider, token, projectId, memberId, onDone, std::move (onError));
                             else
                                 client->transferOwnership (provider, token, projectId, memberId, onDone, std::move (onError));
                         },
                         errorBox (context, user, failureTitle));
    }));
}
} // namespace pages
