#pragma once

#include "FolderCreation.h"
#include "MoveCopy.h"
#include "ProjectCommands.h"
#include "QuickShareCreation.h"
#include "QuickShareLinks.h"
#include "SharedPoll.h"
#include "StructurePage.h"

#include <memory>

class BackendClient;
class FileManagerView;
class SasTokenManager;

namespace filemanager
{
class RowCommandDispatcher;

/** The Files page's structure commands (folders, move and copy, QuickShare
    links, project deletion) and its shared poll, wired to the page: this is
    the page as the commands see it (StructurePage), the owner of the command
    objects, and the installer of their row-command handlers.

    Owned by the page and destroyed before the page's own members go.
    Message thread. */
class PageStructure final : public structure::StructurePage
{
public:
    PageStructure (FileManagerView& page, std::shared_ptr<BackendClient> backend,
                   std::shared_ptr<SasTokenManager> grants, structure::QuickShareCreation::Clipboard clipboard);

    /** Routes the rows' structure commands to the objects below. */
    void installHandlers (RowCommandDispatcher& dispatcher);

    structure::QuickShareLinks& links() noexcept { return quickShares; }
    structure::FolderCreation& folders() noexcept { return folderCreation; }
    structure::MoveCopy& mover() noexcept { return moveCopy; }
    structure::QuickShareCreation& sharing() noexcept { return quickShareCreation; }
    structure::ProjectCommands& projects() noexcept { return projectCommands; }
    structure::SharedPoll& poll() noexcept { return sharedPoll; }

    //==============================================================================
    Credentials getCredentials() const override;
    void setStatusText (const juce::String& text) override;
    void setLabelText (const juce::String& text) override;
    void setProgress (double value) override;
    void hideProgress() override;
    void setStorageQuota (double limitMB, double usedMB) override;
    void populateFileTreeFromAzure (const juce::String& scope) override;
    void populateProjectFiles (const std::string& projectId) override;
    void loadProjects() override;
    void broadcastScopeChanged (const std::string& scope, const std::string& projectId) override;
    void repaintTree() override;
    ui::DialogService& getDialogs() override;
    juce::int64 nowMs() const override;

private:
    FileManagerView& page;
    structure::QuickShareLinks quickShares;
    structure::FolderCreation folderCreation;
    structure::MoveCopy moveCopy;
    structure::QuickShareCreation quickShareCreation;
    structure::ProjectCommands projectCommands;
    structure::SharedPoll sharedPoll;

    JUCE_DECLARE_NON_COPYABLE (PageStructure)
};
} // namespace filemanager
