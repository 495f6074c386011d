#pragma once

#include "AliveFlag.h"
#include "BackendClient.h"
#include "ChangedRows.h"
#include "DialogService.h"
#include "FileRowOwner.h"
#include "FileTreeItem.h"
#include "FolderPreferences.h"
#include "ItemCommands.h"
#include "PageEnvironment.h"
#include "PageServices.h"
#include "RoundedLookAndFeel.h"
#include "RowCommandDispatcher.h"
#include "ScopeListing.h"
#include "ScopeLoader.h"
#include "ScopeRows.h"
#include "SignedInUser.h"
#include "StatusLine.h"
#include "UploadPipeline.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SasTokenManager;
class StorageUsageTracker;
namespace filemanager { class PageUploadAdapter; class PageStructure; class PageItemCommandsAdapter; }

/** The "Files" tab: one per editor window. Shows the signed-in user's storage
    as one tree (personal, QuickShare and project folders), a status line, a
    progress bar and the Logout button. The editor gives it the session's
    credentials, the theme and the quota, and installs its callbacks.

    The page's work lives in small classes it owns: ScopeRows (the fixed rows
    and project folders), ScopeLoader (listing a scope into its root row),
    ChangedRows, StatusExpiry and ProgressState, RowCommandDispatcher, and the
    UploadPipeline (through PageUploadAdapter) that takes dropped and chosen
    files. The editor's backend client, grant cache, usage tracker and dialog
    service come in through PageServices; the page makes none of its own.
    Owned by the editor's tab component. Message thread only, liveInstances
    included. Listings and uploads run on the
    module's transfer queues, on copies, and report through posted messages
    guarded by alive flags: closing the page waits for none of them. */
class FileManagerView : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        public juce::Timer,
                        public filemanager::FileRowOwner
{
public:
    /** services must carry all four services; tests hand in a client of their
        own server and scripted dialogs. */
    explicit FileManagerView (PageServices services,
                              filemanager::PageEnvironment environment = filemanager::PageEnvironment::standard());

    ~FileManagerView() override;

    //==============================================================================
    // Set by the editor

    void setOAuthCredentials (const std::string& provider, const std::string& accessToken,
                              const std::string& userId, const std::string& email);

    /** The session's signed-in user; null signs the page out. */
    void setSignedInUser (backend::UserRef user);
    void setDarkMode (bool dark);

    /** Stores both, hands them to the usage tracker, then calls
        onStorageQuotaChanged with the limit first. */
    void setStorageQuota (double limitMB, double usedMB);

    /** The status line shows getSignedInText, without expiry. */
    void updateSignedInStatus();

    /** "Not signed in" without a token, else "Signed in: " and the e-mail
        address ("Unknown" when empty). */
    juce::String getSignedInText() const;

    /** Lists one root again into its row: the personal root (with the
        loading text), the QuickShare root, or a project's folder. Every
        reload of the page comes here. */
    void reload (const ScopeKey& root) override;

    /** Lists "personal", "shared" or "both" again into their root rows. */
    void populateFileTreeFromAzure (const juce::String& scope);
    void populateProjectFiles (const std::string& projectId);

    /** Fetches the project list; a changed list rebuilds the project folders. */
    void loadProjects();
    void refreshTreeLayout();

    /** Forgets the saved open folders and lists every scope and the projects
        anew; the next save writes the states of the rebuilt tree. */
    void resetFolderOpenStates();

    /** 0 newest (the backend's order), 1 name A-Z, 2 name Z-A: saved at once,
        and the project folders are rebuilt in that order when the list comes. */
    void setProjectSort (int mode);

    /** Writes folder_prefs.txt: the dialogs' folders, the project order and
        the open folders of the tree as it is now. */
    void saveFolderPreferences();

    /** Where the download save dialog opens; the download command sets it to
        the chosen file's folder and saves. */
    juce::File getLastDownloadDirectory() const { return lastDownloadDirectory; }
    void setLastDownloadDirectory (const juce::File& folder) { lastDownloadDirectory = folder; }
    juce::File getLastUploadDirectory() const { return lastUploadDirectory; }

    /** The saved folder states every rebuild of a scope's rows consults. */
    const folderprefs::FolderStates& getFolderStates() const noexcept { return folderPreferences.states; }

    /** Empties the page's storage-grant cache. */
    void clearSasCache();

    /** Forgets the signed-in user: the credentials, the rows, the grants and
        the listings under way. The Logout button does it, and the editor on
        every other logout, so nothing of one user reaches the next. */
    void forgetSignedInUser();

    /** The signature of the project list last applied; emptying it makes the
        next list rebuild the project folders in full. */
    std::string projectListSignature;

    //==============================================================================
    // Status line and progress, used by every file command

    /** Shows text until 10 s later, when the signed-in text returns. */
    void setStatusText (const juce::String& text);

    /** 0 to 1, or negative for an animated bar. */
    void setProgress (double value);
    void hideProgress();

    /** Lists scope (or the project) once more when delayMs have passed, with
        its read grant dropped first; a later call replaces a pending one. */
    void scheduleRetryRefresh (const std::string& scope, const std::string& projectId, juce::int64 delayMs);

    //==============================================================================
    // Callbacks, each skipped while empty

    std::function<void()> onLogout;
    std::function<void (double, double)> onStorageQuotaChanged;
    std::function<void (const std::vector<BackendClient::ProjectSummary>&)> onProjectsLoaded;
    std::function<void (std::function<void (const std::string&)>)> onTokenRefreshRequested;

    //==============================================================================
    /** Every constructed page of the process, in construction order. */
    static std::vector<FileManagerView*> liveInstances;

    /** Asks every other live page to reload scope ("personal", "shared",
        "both", "all", or "project" with projectId), through posted messages
        that a page destroyed meanwhile ignores. */
    static void broadcastScopeChanged (const std::string& scope, const std::string& projectId,
                                       FileManagerView* sender);

    //==============================================================================
    // Row tests and what the rows ask of the page (FileRowOwner)

    std::string getScopeForItem (FileTreeItem* row) override;
    std::string getProjectIdForItem (FileTreeItem* row) override;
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
    void trackChangedItem (FileTreeItem* row);
    void untrackChangedItem (FileTreeItem* row) override;
    void runRowCommand (const filemanager::RowCommand& command) override;
    ui::DialogService& getDialogs() override { return *dialogs; }
    std::shared_ptr<std::atomic<bool>> getAliveFlag() const override { return aliveFlag; }

    /** Where the rows' commands go; later features install their handlers here. */
    filemanager::RowCommandDispatcher& getCommandDispatcher() noexcept { return commandDispatcher; }

    //==============================================================================
    // File drops and uploads

    /** True for a non-empty list while signed in. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** Uploads the files into the folder row under the mouse (x and y are not
        used), else into the root of that row's scope, else into the first
        shown row's scope. Returns at once. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** One local file to relativeBlobPath inside the scope; tracker is null
        for a single file. Returns at once. */
    void handleDroppedFile (const std::string& localPath, const std::string& relativeBlobPath,
                            const juce::String& displayName, const std::string& scope,
                            const std::string& projectId, std::shared_ptr<BatchUploadTracker> tracker);

    /** The chooser of the row menu's "Upload": each chosen file to the folder. */
    void showUploadFilesDialog (const juce::String& folderPath, const std::string& scope, const std::string& projectId);

    //==============================================================================
    // Folders, move and copy, QuickShare links and project deletion; the work
    // lives in PageStructure's objects.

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

    /** The QuickShare links (revokeUnder for commands that move or remove a
        shared folder), the poll and the other structure commands. */
    filemanager::PageStructure& getStructure() noexcept { return *structure; }
    // Commands on one item (the row menu); each returns at once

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

    /** Where the page wires what the item commands take from other features
        (link revocation, folder creation). */
    itemcommands::ItemCommands& getItemCommands() noexcept { return *itemCommands; }

    //==============================================================================
    // For tests and tools

    double getLimitMB() const noexcept { return limitMB; }
    double getUsedMB() const noexcept { return usedMB; }
    juce::String getStatusText() const { return statusLabel.getText(); }
    bool isProgressShown() const noexcept { return progress.visible; }
    double getProgressValue() const noexcept { return progress.value; }
    juce::TreeView& getTree() noexcept { return fileTree; }
    filemanager::ScopeRows& getRows() noexcept { return *rows; }
    FileTreeItem* getDropHighlightItem() const noexcept { return dropHighlightItem; }

    /** The page's storage-grant cache; the drag-out looks its read grants up in it. */
    std::shared_ptr<SasTokenManager> getSasTokenManager() const { return sasTokenManager; }

    /** The scopes' listings: prefixes, listing clients and known files. */
    listing::ScopeListing& getListing() noexcept { return *listing; }

    /** One tick of the page timer, as the timer runs it. */
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    friend class filemanager::PageUploadAdapter;
    friend class filemanager::PageStructure;
    friend class filemanager::PageItemCommandsAdapter;
    juce::TreeViewItem* rowUnderMouse();

    void applyThemeColours();
    void handleLogoutButton();
    void forgetUserData();
    void reloadRoots (const std::vector<ScopeKey>& roots);
    bool canList();
    void applyProjects (const std::vector<BackendClient::ProjectSummary>& projects);
    void loadFolderPreferences();
    void loadRoot (const ScopeKey& key);
    FileTreeItem* findRoot (const ScopeKey& key);

    const filemanager::PageEnvironment environment;
    const std::shared_ptr<ui::DialogService> dialogs;
    const AliveFlag aliveFlag = makeAliveFlag();

    std::string provider, accessToken, userId, email;
    backend::UserRef signedInUser;
    double usedMB = 0.0, limitMB = 200.0;
    bool darkMode = false;
    int projectSortMode = 0;
    std::atomic<bool> initialLoadDone { false };

    filemanager::StatusExpiry statusExpiry;
    juce::int64 retryRefreshTime = 0;   // 0: none pending
    std::string retryRefreshScope;   // the grant's scope
    std::vector<ScopeKey> retryRefreshRoots;
    filemanager::ProgressState progress;
    filemanager::ChangedRows changedItems;
    filemanager::RowCommandDispatcher commandDispatcher;
    FileTreeItem* dropHighlightItem = nullptr;

    FileManagerUtils::RoundedLookAndFeel roundedLookAndFeel { 11.0f, true };
    juce::TreeView fileTree;
    juce::TextButton logoutButton { "Logout" };
    juce::Label statusLabel;
    juce::Label loadingLabel;
    juce::ProgressBar progressBar { progress.value };
    juce::TooltipWindow tooltipWindow { this, 500 };

    // The editor's, from PageServices.
    const std::shared_ptr<BackendClient> backendClient;
    const std::shared_ptr<SasTokenManager> sasTokenManager;
    const std::shared_ptr<StorageUsageTracker> usageTracker;

    std::unique_ptr<filemanager::ScopeRows> rows;
    std::unique_ptr<listing::ScopeListing> listing;
    std::unique_ptr<filemanager::ScopeLoader> loader;
    juce::File lastUploadDirectory, lastDownloadDirectory;   // where the chooser and save dialog open
    FolderPreferences folderPreferences;   // folder_prefs.txt and the saved open folders

    // The structure commands and the QuickShare links (activeQuickShares);
    // the destructor resets them first.
    std::unique_ptr<filemanager::PageStructure> structure;

    // Uploads: the destructor resets the pipeline first (it does not wait for
    // running transfers); the adapter outlives it.
    std::unique_ptr<filemanager::PageUploadAdapter> uploadAdapter;
    std::unique_ptr<UploadPipeline> uploadPipeline;

    // Delete, rename, download, subfolder: destroyed first, which cancels
    // running downloads without waiting for them.
    std::unique_ptr<filemanager::PageItemCommandsAdapter> itemCommandsAdapter;
    std::unique_ptr<itemcommands::ItemCommands> itemCommands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileManagerView)
};
