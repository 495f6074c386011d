/*
 * Asks for a project name in a form and, on Create, trims and checks it locally before sending a
 * create request for the user taken when the form opened. The form's answer and the backend's
 * result both pass the page's user checks (whileShowing, answerFor). A project that was created
 * makes the host reload its projects, and a backend error appears in a "Create Failed" box.
 */
#include "ProjectCreationDialog.h"

namespace pages
{
namespace
{
constexpr int maxNameLength = 100;
constexpr int createResult = 1;
} // namespace

ProjectCreationDialog::ProjectCreationDialog (ProjectDialogsContext c)
    : context (std::move (c))
{
}

juce::String ProjectCreationDialog::refusalFor (const juce::String& name)
{
    // juce::String::length counts characters, so a 100-character name of multi-byte letters is
    // still accepted.
    if (name.length() > maxNameLength)
        return "Project name is too long (max 100 characters).";

    // Tab and newline are below 32 and are refused like any other control character.
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 32 || *p == 127)
            return "Project name cannot contain control characters.";

    return {};
}

void ProjectCreationDialog::show()
{
    JUCE_ASSERT_MESSAGE_THREAD

    ui::DialogService::Form form;
    form.icon = ui::DialogService::Icon::question;
    form.title = "Create Project";
    form.message = "Enter project name:";
    form.textFields.push_back ({ "projectName", {}, "Project Name", true });
    form.buttons = { { "Create", createResult, juce::KeyPress (juce::KeyPress::returnKey) },
                     { "Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey) } };

    // The user is taken now and carried through both callbacks, so a name typed after a sign-out
    // or a switch of user is never sent for the new one.
    const auto user = context.host.getSignedInUser();
    context.dialogs->askForm (form, whileShowing (context, user, [this, user] (const ui::DialogService::FormAnswer& answer)
    {
        if (answer.result == createResult)
            create (user, answer.text ("projectName"));
    }));
}

void ProjectCreationDialog::create (const backend::UserRef& user, const juce::String& typedName)
{
    // A blank name ends the flow silently, with neither a message nor a request.
    const auto name = typedName.trim();
    if (name.isEmpty())
        return;

    if (const auto refusal = refusalFor (name); refusal.isNotEmpty())
    {
        context.dialogs->showMessage (ui::DialogService::Icon::warning, "Invalid Name", refusal);
        return;
    }

    // sendAs supplies the provider and token; the request lambda holds its own copies of the
    // shared client and the name.
    backend::sendAs (user,
                     [client = context.backend, name = name.toStdString(),
                      onCreated = answerFor<BackendClient::ProjectSummary> (context, user,
                          [&host = context.host] (const BackendClient::ProjectSummary&) { host.projectsChanged(); })]
                     (const std::string& provider, const std::string& token, backend::ErrorHandler onError)
                     {
                         client->createProject (provider, token, name, onCreated, std::move (onError));
                     },
                     errorBox (context, user, "Create Failed"));
}
} // namespace pages
