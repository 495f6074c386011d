#pragma once

#include "AliveFlag.h"
#include "ChangedRows.h"
#include "FileRowOwner.h"
#include "FileTreeItem.h"
#include "FolderPreferences.h"
#include "PageCommands.h"
#include "PageEnvironment.h"
#include "PagePortAdapter.h"
#include "PageSchedule.h"
#include "PageServices.h"
#include "ProjectListLoader.h"
#include "RoundedLookAndFeel.h"
#include "RowCommandDispatcher.h"
#include "ScopeListing.h"
#include "ScopeLoader.h"
#include "ScopeRows.h"
#include "SignedInUser.h"
#include "StatusLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/** The "Files" tab: one per editor window. Shows the signed-in user's storage
    as one tree (personal, QuickShare and project folders), a status line
    with its progress bar, and the Logout button.

    The composition root of the Files page: it builds the small classes that
    do the work and wires them. ScopeRows (the fixed rows and project
    folders), ScopeLoader over listing::ScopeListing (listing a root into its
    row), ProjectListLoader, StatusLine, ChangedRows and the PageSchedule
    whose named steps they add, RowCommandDispatcher, and PageCommands (the
    upload pipeline, the structure and the item commands), which reach the
    page only through its PagePort (PagePortAdapter). The editor's backend
    client, grant cache, usage tracker and dialog service come in through
    PageServices; the page makes none of its own.

    The page works for one signed-in user at a time (setSignedInUser); every
    request and job is made for the user of its moment and nothing of a user
    who signed out shows here. The members named with scope and project-id
    text are the page's doors for callers that spell scopes; everything
    behind them holds ScopeKey.

    Owned by the editor's tab component. Message thread only, liveInstances
    included. Listings and uploads run on the module's transfer lanes and
    report through posted messages guarded by alive flags: closing the page
    waits for none of them. */
class FileManagerView : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        public filemanager::FileRowOwner
{
public:
    /** services must carry all four services; tests hand in a client of their
        own server and scripted dialogs. */
    explicit FileManagerView (PageServices services,
                              filemanager::PageEnvironment environment = filemanager::PageEnvironment::standard());
    ~FileManagerView() override;

    //==============================================================================
    // The signed-in user

    /** The session's signed-in user: the page lists that user's storage and
        works for them until another one comes or null signs the page out. */
    void setSignedInUser (backend::UserRef user);
    backend::UserRef getSignedInUser() const { return signedInUser; }

    /** A user made from the strings, for callers that hold no user object;
        its refused token is renewed through onTokenRefreshRequested. An empty
        token signs the page out. */
    void setOAuthCredentials (const std::string& provider, const std::string& accessToken,
                              const std::string& userId, const std::string& email);

    /** Forgets the signed-in user: stops their uploads, checks, batches,
        listings and downloads (what is stored stays), and drops their rows,
        grants and figures. The Logout button does it, and the editor on every
        other logout. */
    void forgetSignedInUser();

    /** "Not signed in" without a user, else "Signed in: " and the e-mail
        address ("Unknown" when empty). */
    juce::String getSignedInText() const;
    void updateSignedInStatus();

    void setDarkMode (bool dark);

    /** Stores both, hands them to the usage tracker, then calls
        onStorageQuotaChanged with the limit first. */
    void setStorageQuota (double limitMB, double usedMB);

    //==============================================================================
    // Listing again: reload is the one way; the named members below are its doors.

    /** Lists the roots again into their rows (the personal one with the
        loading text), and fetches the project list when the set holds it. */
    void reload (const ScopeSet& roots) override;

    /** "personal", "shared" or "both". */
    void populateFileTreeFromAzure (const juce::String& scope);
    void populateProjectFiles (const std::string& projectId);

    /** Fetches the project list; a changed list rebuilds the project folders. */
    void loadProjects();

    /** The signature of the project list last applied; emptying it makes the
        next list rebuild the project folders in full. */
    std::string projectListSignature;

    //==============================================================================
    // Folder preferences

    /** Forgets the saved open folders and lists every scope and the projects
        anew; the next save writes the states of the rebuilt tree. */
    void resetFolderOpenStates();

    /** 0 newest (the backend's order), 1 name A-Z, 2 name Z-A: saved at once,
        and the project folders are rebuilt in that order when the list comes. */
    void setProjectSort (int mode);
    void saveFolderPreferences();

    juce::File getLastDownloadDirectory() const { return lastDownloadDirectory; }
    void setLastDownloadDirectory (const juce::File& folder) { lastDownloadDirectory = folder; }
    juce::File getLastUploadDirectory() const { return lastUploadDirectory; }
    const folderprefs::FolderStates& getFolderStates() const noexcept { return folderPreferences.states; }

    void refreshTreeLayout();
    void clearSasCache();

    //==============================================================================
    // Status line and progress, used by every file command

    /** Shows text until 10 s later, when the signed-in text returns. */
    void setStatusText (const juce::String& text);

    /** 0 to 1, or negative for an animated bar. */
    void setProgress (double value);
    void hideProgress();

    //==============================================================================
    // Callbacks, each skipped while empty. onTokenRefreshRequested renews the
    // token of a user made by setOAuthCredentials; a session's user renews itself.

    std::function<void()> onLogout;
    std::function<void (double, double)> onStorageQuotaChanged;
    std::function<void (const std::vector<BackendClient::ProjectSummary>&)> onProjectsLoaded;
    std::function<void (std::function<void (const std::string&)>)> onTokenRefreshRequested;

    //==============================================================================
    /** Every constructed page of the process, in construction order. */
    static std::vector<FileManagerView*> liveInstances;

    /** Asks every other live page to reload the set, through posted messages
        that a page destroyed meanwhile ignores. */
    static void broadcastScopeChanged (const ScopeSet& changed, FileManagerView* sender);

    /** The same for a scope's name: "personal", "shared", "both", "all" (the
        storage roots and the project list), or "project" with projectId. */
    static void broadcastScopeChanged (const std::string& scope, const std::string& projectId, FileManagerView* sender);

    //==============================================================================
    // Row tests and what the rows ask of the page (FileRowOwner)

    ScopeKey scopeOf (FileTreeItem* row) override;
    std::string getScopeForItem (FileTreeItem* row);
    std::string getProjectIdForItem (FileTreeItem* row);
    bool isViewerRole (FileTreeItem* row) override;
    bool isContainerRoot (FileTreeItem* row) override;
    bool isProjectRootItem (FileTreeItem* row) override;
    FileTreeItem* findProjectRootItem (FileTreeItem* row);
    juce::String getStorageText (FileTreeItem* row) override;
    bool hasActiveQuickShare (const juce::String& folderPath) override;
    juce::String getQuickShareTimeRemaining (const juce::String& folderPath) override;
    bool isDarkMode() const override { return darkMode; }
    int getRowHeight() const override;
    int getProjectSortMode() const override { return projectSortMode; }
    juce::int64 nowMs() const override { return environment.clock(); }
    void setDropHighlightItem (FileTreeItem* row) override;
    void clearDropHighlight() override;
    void updateDropHighlight();
    void trackChangedItem (FileTreeItem* row) { changedItems.track (row); }
    void untrackChangedItem (FileTreeItem* row) override { changedItems.untrack (row); }
    void runRowCommand (const filemanager::RowCommand& command) override { commandDispatcher.dispatch (command); }
    ui::DialogService& getDialogs() override { return *services.dialogs; }
    AliveFlag getAliveFlag() const override { return aliveFlag; }

    filemanager::RowCommandDispatcher& getCommandDispatcher() noexcept { return commandDispatcher; }

    //==============================================================================
    // File drops and uploads

    /** True for a non-empty list while signed in. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** Uploads the files into the folder row under the mouse (x and y are not
        used), else into the root of that row's scope, else into the first
        shown row's scope. Returns at once. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void handleDroppedFile (const std::string& localPath, const std::string& relativeBlobPath,
                            const juce::String& displayName, const std::string& scope,
                            const std::string& projectId, std::shared_ptr<BatchUploadTracker> tracker);

    /** The chooser of the row menu's "Upload": each chosen file to the folder. */
    void showUploadFilesDialog (const juce::String& folderPath, const ScopeKey& scope);
    void showUploadFilesDialog (const juce::String& folderPath, const std::string& scope, const std::string& projectId);

    //==============================================================================
    // The commands' doors for callers that name scopes; the work is PageCommands'.

    void createFolder (const juce::String& folderName, const juce::String& parentPath,
                       const std::string& scope, const std::string& projectId);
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
    void refreshQuickShares();
    std::string getQuickShareToken (const juce::String& folderPath);
    void showQuickShareDialog (const juce::String& folderPath, const juce::String& folderName,
                               const std::string& permissions, bool isQuickShareRoot);
    void confirmCancelQuickShare (const juce::String& folderPath, const juce::String& folderName);
    void confirmDeleteProject (const std::string& projectId, const juce::String& projectName);

    /** The shared poll: lists the QuickShare area again and rebuilds it only
        when it changed, with its open folders kept. */
    void checkSharedFolderForChanges();

    /** childRows: the clicked folder row's child rows, -1 when not known. */
    void confirmDeleteItem (const juce::String& blobPath, bool isFolder, const juce::String& name,
                            const std::string& scope, const std::string& projectId, int childRows = -1);
    void showRenameDialog (const juce::String& blobPath, bool isFolder, const juce::String& name,
                           const std::string& scope, const std::string& projectId);
    void performRename (const juce::String& blobPath, bool isFolder, const juce::String& oldName,
                        const juce::String& newName, const std::string& scope, const std::string& projectId);
    void showDownloadDialog (const juce::String& blobPath, const juce::String& name,
                             const std::string& scope, const std::string& projectId);
    void showCreateSubfolderDialog (const juce::String& parentFolderPath, const std::string& scope,
                                    const std::string& projectId);

    filemanager::PageCommands& getCommands() noexcept { return *commands; }

    //==============================================================================
    // For tests and tools

    double getLimitMB() const noexcept { return limitMB; }
    double getUsedMB() const noexcept { return usedMB; }
    juce::String getStatusText() const { return statusLine.getText(); }
    bool isProgressShown() const noexcept { return statusLine.isProgressShown(); }
    double getProgressValue() const noexcept { return statusLine.getProgressValue(); }
    juce::TreeView& getTree() noexcept { return fileTree; }
    filemanager::ScopeRows& getRows() noexcept { return *rows; }
    FileTreeItem* getDropHighlightItem() const noexcept { return dropHighlightItem; }
    filemanager::PageSchedule& getSchedule() noexcept { return schedule; }

    /** The page's storage-grant cache; the drag-out looks its read grants up in it. */
    std::shared_ptr<SasTokenManager> getSasTokenManager() const { return services.grants; }

    /** The scopes' listings: prefixes, listing clients and known files. */
    listing::ScopeListing& getListing() noexcept { return *listing; }

    /** One tick of the page's schedule, as its timer runs it. */
    void timerCallback() { schedule.tick(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    juce::TreeViewItem* rowUnderMouse();
    void applyThemeColours();
    void handleLogoutButton();
    void forgetUserData();
    void applyProjects (const std::vector<BackendClient::ProjectSummary>& projects);
    void loadFolderPreferences();
    void addTimedSteps();
    void installRowHandlers();
    filemanager::ScopeLoader::Hooks loaderHooks();

    const filemanager::PageEnvironment environment;
    const PageServices services;
    const AliveFlag aliveFlag = makeAliveFlag();

    backend::UserRef signedInUser;
    backend::UserRef userMadeHere;   // setOAuthCredentials's: this page ends it
    double usedMB = 0.0, limitMB = 200.0;
    bool darkMode = false;
    int projectSortMode = 0;
    bool initialLoadDone = false;    // the first listing of both roots has been started

    filemanager::PageSchedule schedule { environment.clock };
    filemanager::StatusLine statusLine;
    filemanager::ChangedRows changedItems;
    filemanager::RowCommandDispatcher commandDispatcher;
    FileTreeItem* dropHighlightItem = nullptr;

    FileManagerUtils::RoundedLookAndFeel roundedLookAndFeel { 11.0f, true };
    juce::TreeView fileTree;
    juce::TextButton logoutButton { "Logout" };
    juce::Label loadingLabel;
    juce::TooltipWindow tooltipWindow { this, 500 };

    std::unique_ptr<filemanager::ScopeRows> rows;
    std::unique_ptr<listing::ScopeListing> listing;
    std::unique_ptr<filemanager::ScopeLoader> loader;
    juce::File lastUploadDirectory, lastDownloadDirectory;   // where the chooser and save dialog open
    FolderPreferences folderPreferences;
    std::unique_ptr<filemanager::ProjectListLoader> projectList;

    // The commands reach the page through the port; the destructor resets
    // them first (running uploads go on without the page, downloads stop).
    filemanager::PagePortAdapter port { *this, statusLine };
    std::unique_ptr<filemanager::PageCommands> commands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileManagerView)
};
