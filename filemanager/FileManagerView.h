#pragma once

#include "AliveFlag.h"
#include "ChangedRows.h"
#include "DropGate.h"
#include "DropHighlight.h"
#include "FileRowOwner.h"
#include "FileTreeArea.h"
#include "FileTreeItem.h"
#include "FolderPreferences.h"
#include "PageCommands.h"
#include "PageEnvironment.h"
#include "PagePortAdapter.h"
#include "PageSchedule.h"
#include "PageServices.h"
#include "PageUser.h"
#include "ProjectFolderLoader.h"
#include "RoundedLookAndFeel.h"
#include "RowCommandDispatcher.h"
#include "ScopeListing.h"
#include "ScopeLoader.h"
#include "ScopeRows.h"
#include "StatusLine.h"
#include "StorageQuota.h"
#include "StorageText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/** The "Files" tab, one per editor window: the signed-in user's storage as
    one tree (personal, QuickShare and project folders), a status line with
    its progress bar, and the Logout button.

    The composition root of the page: it builds the classes that do the work
    and hands them to each other: the state they share has one owner each
    (PageUser the user, StatusLine the status text and progress bar,
    StorageQuota the storage figures, FolderPreferences the file dialogs'
    folders, the project order and the saved folder states, ScopeRows the
    rows and projects, dragdrop::DropGate whether a drop is taken), and the
    parts that use it are handed that owner: ScopeLoader over
    listing::ScopeListing, ProjectFolderLoader, FileTreeArea, DropHighlight,
    ChangedRows, the PageSchedule whose named steps they add,
    RowCommandDispatcher, and PageCommands, which reach the page only through
    its PagePort (PagePortAdapter, over the same owners). The rows ask the
    page through FileRowOwner. The editor's services come in through
    PageServices; the page makes none. Its public members are doors for the
    editor, for callers that spell scopes (a name that stands for no scope
    does nothing), and seams for tests.

    It works for one user at a time (PageUser): every request and job is made
    for the user of its moment, and nothing of a user who signed out shows here.

    Owned by the editor's tab component. Message thread only. Listings and
    uploads run on the module's transfer lanes and report through posted
    messages behind alive flags: closing the page waits for none of them. */
class FileManagerView : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        public filemanager::FileRowOwner,
                        private juce::Timer
{
public:
    explicit FileManagerView (PageServices services,
                              filemanager::PageEnvironment environment = filemanager::PageEnvironment::standard());
    ~FileManagerView() override;

    //==============================================================================
    /** The session's user: the page lists their storage and works for them
        until another one comes; null signs the page out. */
    void setSignedInUser (backend::UserRef user);
    backend::UserRef getSignedInUser() const { return pageUser.get(); }

    /** A user made from the strings (PageUser::fromStrings), whose refused
        token is renewed through onTokenRefreshRequested. */
    void setOAuthCredentials (const std::string& provider, const std::string& accessToken,
                              const std::string& userId, const std::string& email);

    /** Stops the user's uploads, checks, batches, listings and downloads (what is stored stays) and
        drops their rows, grants and figures. The Logout button does it, and the editor on every other logout. */
    void forgetSignedInUser();

    /** "Not signed in", else "Signed in: " and the address ("Unknown" when empty). */
    juce::String getSignedInText() const { return pageUser.signedInText(); }
    void updateSignedInStatus();
    void setDarkMode (bool dark);
    /** Stores both, hands them to the usage tracker, then calls onStorageQuotaChanged (limit first). */
    void setStorageQuota (double limitMB, double usedMB);

    //==============================================================================
    /** Lists the roots again (the personal one with the loading text), and the project list when the set holds it. */
    void reload (const ScopeSet& roots) override;

    /** "personal", "shared" or "both". */
    void populateFileTreeFromAzure (const juce::String& scope);
    void populateProjectFiles (const std::string& projectId) { reload (ScopeSet::of (ScopeKey::project (projectId))); }
    void loadProjects() { projectFolders->load(); }

    /** The project list last built into folders; emptying it makes the next
        list rebuild them in full. */
    std::string projectListSignature;

    //==============================================================================
    /** Forgets the saved open folders and lists everything anew; the next
        save writes the states of the rebuilt tree. */
    void resetFolderOpenStates();

    /** 0 newest (the backend's order), 1 name A-Z, 2 name Z-A: saved at once,
        the folders rebuilt in that order when the list comes. */
    void setProjectSort (int mode);

    /** folder_prefs.txt into the page (FolderPreferences::load), as it is built; saved back at each change. */
    void loadFolderPreferences() { folderPreferences.load(); }
    void saveFolderPreferences();

    const folderprefs::FolderStates& getFolderStates() const noexcept { return folderPreferences.states; }
    void refreshTreeLayout();
    void clearSasCache();

    /** The status line and progress bar every file command writes: a text that returns to the
        signed-in text 10 s later; 0 to 1, or negative for an animated bar. */
    void setStatusText (const juce::String& text) { statusLine.setStatusText (text); }
    void setProgress (double value) { statusLine.setProgress (value); }
    void hideProgress() { statusLine.hideProgress(); }

    //==============================================================================
    std::function<void()> onLogout;
    std::function<void (double, double)> onStorageQuotaChanged;
    std::function<void (const std::vector<BackendClient::ProjectSummary>&)> onProjectsLoaded;
    std::function<void (std::function<void (const std::string&)>)> onTokenRefreshRequested;

    /** Every constructed page of the process, in construction order. */
    static std::vector<FileManagerView*> liveInstances;

    /** Asks every other live page to reload the set, through posted messages
        that a page destroyed meanwhile ignores. */
    static void broadcastScopeChanged (const ScopeSet& changed, FileManagerView* sender);

    /** "personal", "shared", "both", "all" (the storage roots and the project
        list), or "project" with projectId. */
    static void broadcastScopeChanged (const std::string& scope, const std::string& projectId, FileManagerView* sender);

    //==============================================================================
    // Row tests and what the rows ask of the page (FileRowOwner)
    ScopeKey scopeOf (FileTreeItem* row) override { return rows->scopeOf (row); }
    std::string getScopeForItem (FileTreeItem* row) { return scopeOf (row).wireName(); }
    std::string getProjectIdForItem (FileTreeItem* row) { return scopeOf (row).projectId; }
    bool isViewerRole (FileTreeItem* row) override { return rows->isViewerRole (row); }
    bool isContainerRoot (FileTreeItem* row) override { return rows->isContainerRoot (row); }
    bool isProjectRootItem (FileTreeItem* row) override { return rows->isProjectRootItem (row); }
    FileTreeItem* findProjectRootItem (FileTreeItem* row) { return rows->findProjectRootItem (row); }
    juce::String getStorageText (FileTreeItem* row) override { return filemanager::storageTextOf (*rows, row); }
    bool hasActiveQuickShare (const juce::String& path) override { return links().hasActiveQuickShare (path.toStdString()); }
    juce::String getQuickShareTimeRemaining (const juce::String& path) override
        { return links().getQuickShareTimeRemaining (path.toStdString()); }
    bool isDarkMode() const override { return darkMode; }
    int getRowHeight() const override { return environment.rowHeight ? environment.rowHeight() : 21; }
    int getProjectSortMode() const override { return folderPreferences.folders.projectSortMode; }
    juce::int64 nowMs() const override { return environment.clock(); }
    void setDropHighlightItem (FileTreeItem* row) override { dropHighlight.set (row); }
    void clearDropHighlight() override { dropHighlight.clear(); }
    void updateDropHighlight() { dropHighlight.set (treeArea.folderRowAt (environment.mousePosition())); }
    void trackChangedItem (FileTreeItem* row) { changedItems.track (row); }
    void untrackChangedItem (FileTreeItem* row) override { changedItems.untrack (row); }
    void runRowCommand (const filemanager::RowCommand& command) override { commandDispatcher.dispatch (command); }
    ui::DialogService& getDialogs() override { return *services.dialogs; }
    AliveFlag getAliveFlag() const override { return aliveFlag; }

    //==============================================================================
    /** File drops and uploads. True for a non-empty list while the drop gate is open. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override { return dropGate.takes (files); }

    /** Whether a drop is taken now: while the page works for the session's
        signed-in user (PageEnvironment::sessionUser), or, on its own, for its
        signed-in user. Every path a drop comes by asks it. */
    const dragdrop::DropGate& getDropGate() const noexcept { return dropGate; }

    /** Uploads the files into the folder row under the mouse (x and y are not
        used), else into the root of that row's scope, else into the first
        shown row's scope, when the drop gate takes them. Returns at once. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void handleDroppedFile (const std::string& localPath, const std::string& relativeBlobPath,
                            const juce::String& displayName, const std::string& scope,
                            const std::string& projectId, std::shared_ptr<BatchUploadTracker> tracker);

    /** The chooser of the row menu's "Upload": each chosen file to the folder. */
    void showUploadFilesDialog (const juce::String& folderPath, const ScopeKey& scope);
    void showUploadFilesDialog (const juce::String& folderPath, const std::string& scope, const std::string& projectId);

    //==============================================================================
    // Doors to the commands (PageCommands) for callers that name scopes
    void createFolder (const juce::String& folderName, const juce::String& parentPath,
                       const std::string& scope, const std::string& projectId);
    void showCreateSubfolderDialog (const juce::String& parentFolderPath, const std::string& scope,
                                    const std::string& projectId);
    void moveItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                   const std::string& scope, const std::string& destScope, const std::string& projectId);
    void copyItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                   const std::string& scope, const std::string& destScope, const std::string& projectId);
    void batchMoveItems (const juce::var& items, const juce::String& destinationFolder, const std::string& scope,
                         const std::string& destScope, const std::string& projectId);
    void batchCopyItems (const juce::var& items, const juce::String& destinationFolder, const std::string& scope,
                         const std::string& destScope, const std::string& projectId);
    /** sameScope follows from the two scopes. */
    void refreshAfterMoveOrCopy (const std::string& scope, const std::string& destScope,
                                 const std::string& projectId, bool sameScope);
    void refreshQuickShares() { links().refreshQuickShares(); }
    std::string getQuickShareToken (const juce::String& path) { return links().getQuickShareToken (path.toStdString()); }
    void showQuickShareDialog (const juce::String& folderPath, const juce::String& folderName,
                               const std::string& permissions, bool isQuickShareRoot)
        { commands->sharing().showQuickShareDialog (folderPath, folderName, permissions, isQuickShareRoot); }
    void confirmCancelQuickShare (const juce::String& path, const juce::String& name) { links().confirmCancelQuickShare (path, name); }
    void confirmDeleteProject (const std::string& id, const juce::String& name) { projects().confirmDeleteProject (id, name); }

    /** The shared poll: lists the QuickShare area again and rebuilds it only when it changed,
        its open folders kept. False when nobody is signed in: no check started. */
    bool checkSharedFolderForChanges();

    /** childRows: the clicked folder row's child rows, -1 when not known. */
    void confirmDeleteItem (const juce::String& blobPath, bool isFolder, const juce::String& name,
                            const std::string& scope, const std::string& projectId, int childRows = -1);
    void showRenameDialog (const juce::String& blobPath, bool isFolder, const juce::String& name,
                           const std::string& scope, const std::string& projectId);
    void performRename (const juce::String& blobPath, bool isFolder, const juce::String& oldName,
                        const juce::String& newName, const std::string& scope, const std::string& projectId);
    void showDownloadDialog (const juce::String& blobPath, const juce::String& name,
                             const std::string& scope, const std::string& projectId);

    filemanager::PageCommands& getCommands() noexcept { return *commands; }

    //==============================================================================
    // For tests and tools
    double getLimitMB() const noexcept { return quota.get().limitMB; }
    double getUsedMB() const noexcept { return quota.get().usedMB; }
    juce::String getStatusText() const { return statusLine.getText(); }
    bool isProgressShown() const noexcept { return statusLine.isProgressShown(); }
    double getProgressValue() const noexcept { return statusLine.getProgressValue(); }
    juce::TreeView& getTree() noexcept { return treeArea.getTree(); }
    filemanager::ScopeRows& getRows() noexcept { return *rows; }
    FileTreeItem* getDropHighlightItem() const noexcept { return dropHighlight.get(); }

    /** The grant cache of the page's services (the editor hands its drag-out the same one). */
    std::shared_ptr<SasTokenManager> getSasTokenManager() const { return services.grants; }

    /** The page's timer: one tick of its schedule (PageSchedule, which sets
        the period: every second, every 50 ms while the progress bar shows).
        Tests call it to run a tick at once. */
    void timerCallback() override { schedule.tick(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    structure::QuickShareLinks& links() { return commands->links(); }
    structure::ProjectCommands& projects() { return commands->projects(); }

    /** The root a door's text names; none (logged) for a name of no scope. */
    static std::optional<ScopeKey> rootNamed (const std::string& scope, const std::string& projectId);

    void applyThemeColours();
    void handleLogoutButton();
    void forgetUserData();
    void composeCollaborators();
    void installRowHandlers();

    const filemanager::PageEnvironment environment;
    const PageServices services;
    const AliveFlag aliveFlag = makeAliveFlag();

    filemanager::PageUser pageUser;
    const dragdrop::DropGate dropGate { [&user = pageUser] { return user.get(); }, environment.sessionUser };
    filemanager::StorageQuota quota { services.usage };
    bool darkMode = false;

    filemanager::PageSchedule schedule { environment.clock, *this };
    filemanager::StatusLine statusLine;
    filemanager::FileTreeArea treeArea;
    filemanager::ChangedRows changedItems;
    filemanager::DropHighlight dropHighlight;
    filemanager::RowCommandDispatcher commandDispatcher;
    FileManagerUtils::RoundedLookAndFeel roundedLookAndFeel { 11.0f, true };
    juce::TextButton logoutButton { "Logout" };
    juce::TooltipWindow tooltipWindow { this, 500 };

    FolderPreferences folderPreferences;   // the dialogs' folders, the project order, the saved folder states
    std::unique_ptr<filemanager::ScopeRows> rows;
    std::unique_ptr<listing::ScopeListing> listing;
    std::unique_ptr<filemanager::ScopeLoader> loader;
    std::unique_ptr<filemanager::ProjectFolderLoader> projectFolders;

    // The commands reach the page through the port; the destructor resets
    // them first (running uploads go on without the page, downloads stop).
    std::unique_ptr<filemanager::PagePortAdapter> port;
    std::unique_ptr<filemanager::PageCommands> commands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileManagerView)
};
