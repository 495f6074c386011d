#pragma once

#include "DropGate.h"
#include "FolderCreation.h"
#include "ItemCommands.h"
#include "MoveCopy.h"
#include "PagePort.h"
#include "PageServices.h"
#include "ProjectCommands.h"
#include "QuickShareCreation.h"
#include "QuickShareLinks.h"
#include "SharedPoll.h"
#include "UploadPipeline.h"

#include <functional>

namespace filemanager
{
class PageSchedule;
class RowCommandDispatcher;
class ScopeLoader;

/** The Files page's commands, built together over the page's port and
    services: the structure commands (folders, move and copy, the QuickShare
    links and their creation, project deletion) with the shared poll, the
    item commands (delete, rename, download) and the upload pipeline; and the
    handlers that route the rows' commands to them. The shared poll and the
    page's ScopeLoader are handed to each other here: the poll's checks of
    the QuickShare root are the loader's, and the loader tells the poll when
    a listing of the shared scope ended.

    Owned by the page, which destroys it before its own members: that cancels
    running downloads, leaves running uploads to finish without the page, and
    drops every answer still to come. Message thread. */
class PageCommands
{
public:
    /** dropGate: the page's, through which the upload pipeline takes drops;
        tree: repainted when the links changed or count down. */
    PageCommands (PagePort& port, const PageServices& services, structure::QuickShareCreation::Clipboard clipboard,
                  dragdrop::DropGate dropGate, ScopeLoader& scopes, juce::Component& tree);
    ~PageCommands();

    /** Routes the rows' commands to the objects below. */
    void installHandlers (RowCommandDispatcher& dispatcher);

    /** The shared poll's steps: "first link refresh" and "link poll". */
    void addStepsTo (PageSchedule& schedule);

    /** The user signed out: their uploads, checks and downloads stop (what
        is stored stays), their links and the poll's times are forgotten. */
    void forgetUser();

    structure::QuickShareLinks& links() noexcept { return quickShares; }
    structure::FolderCreation& folders() noexcept { return folderCreation; }
    structure::MoveCopy& mover() noexcept { return moveCopy; }
    structure::QuickShareCreation& sharing() noexcept { return quickShareCreation; }
    structure::ProjectCommands& projects() noexcept { return projectCommands; }
    structure::SharedPoll& poll() noexcept { return sharedPoll; }
    itemcommands::ItemCommands& items() noexcept { return itemCommands; }
    UploadPipeline& uploads() noexcept { return uploadPipeline; }

private:
    ScopeLoader& scopes;
    structure::QuickShareLinks quickShares;
    structure::FolderCreation folderCreation;
    structure::MoveCopy moveCopy;
    structure::QuickShareCreation quickShareCreation;
    structure::ProjectCommands projectCommands;
    structure::SharedPoll sharedPoll;
    itemcommands::ItemCommands itemCommands;
    UploadPipeline uploadPipeline;

    JUCE_DECLARE_NON_COPYABLE (PageCommands)
};
} // namespace filemanager
