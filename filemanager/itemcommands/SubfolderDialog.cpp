/*
 * Shows a form asking for a new subfolder's name. It hands the trimmed name, the parent path, the
 * scope and the project id to the CreateFolder set through setCreateFolder. Without one, it logs
 * and shows a failure on the page.
 */
#include "SubfolderDialog.h"

#include "Logger.h"

namespace itemcommands
{
SubfolderDialog::SubfolderDialog (ItemCommandsPage& p)
    : page (p)
{
}

SubfolderDialog::~SubfolderDialog()
{
    // The answer callback captures this and is wrapped with alive through ifAlive; the flag is
    // cleared here as the dialog goes.
    alive->store (false);
}

void SubfolderDialog::showCreateSubfolderDialog (const juce::String& parentFolderPath, const std::string& scope,
                                                 const std::string& projectId)
{
    ui::DialogService::Form form;
    form.title = "Create Subfolder";
    form.message = "Enter subfolder name:";
    form.textFields.push_back ({ "folderName", {}, "Subfolder Name:", true });
    form.buttons = { { "Create", 1, juce::KeyPress (juce::KeyPress::returnKey) },
                     { "Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey) } };

    page.getDialogs().askForm (form, ifAlive (alive, [this, parentFolderPath, scope, projectId] (const ui::DialogService::FormAnswer& answer)
    {
        // 0 is the Cancel button's result, which Escape also gives.
        if (answer.result == 0)
            return;

        if (! createFolder)
        {
            Logger::getInstance().error ("Create subfolder: no folder creation in this page");
            page.setStatusText ("Folder creation failed");
            return;
        }
        createFolder (answer.text ("folderName").trim(), parentFolderPath, scope, projectId);
    }));
}
} // namespace itemcommands
