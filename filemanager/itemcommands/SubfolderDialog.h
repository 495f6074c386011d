#pragma once

#include "AliveFlag.h"
#include "ItemCommandsPage.h"

#include <functional>
#include <string>

namespace itemcommands
{
/** Creates a folder: its name (trimmed), the parent folder path, the scope
    and the project id. Checks the name and reports every outcome itself. */
using CreateFolder = std::function<void (const juce::String& name, const juce::String& parentFolderPath,
                                         const std::string& scope, const std::string& projectId)>;

/** "Create subfolder...": asks for the name and hands it to the folder
    creation. Message thread. */
class SubfolderDialog
{
public:
    explicit SubfolderDialog (ItemCommandsPage& page);
    ~SubfolderDialog();

    void setCreateFolder (CreateFolder create) { createFolder = std::move (create); }

    void showCreateSubfolderDialog (const juce::String& parentFolderPath, const std::string& scope,
                                    const std::string& projectId);

private:
    ItemCommandsPage& page;
    CreateFolder createFolder;
    const AliveFlag alive = makeAliveFlag();
};
} // namespace itemcommands
