#include "FileManagerView.h"

#include "AliveFlag.h"
#include "DragCache.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "PageStructure.h"
#include "PageItemCommandsAdapter.h"
#include "PageUploadAdapter.h"
#include "ProjectListOrder.h"
#include "SasTokenManager.h"
#include "StorageText.h"
#include "StorageUsageTracker.h"
#include "TempDragCleanup.h"
#include "FolderPrefsText.h"

#include <algorithm>

using namespace filemanager;

std::vector<FileManagerView*> FileManagerView::liveInstances;

namespace
{
constexpr int idlePeriodMs = 1000, progressPeriodMs = 50;

juce::File prefsFileIn (const juce::File& appDataRoot)
{
    return appDataRoot == juce::File() ? juce::File() : appDataRoot.getChildFile (folderprefs::fileName);
}

juce::File defaultTransferFolder()
{
    const auto downloads = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads");
    return downloads.isDirectory() ? downloads : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
} // namespace

FileManagerView::FileManagerView (PageServices services, PageEnvironment env)
    : environment (std::move (env)),
      dialogs (std::move (services.dialogs)),
      commandDispatcher ([this] (const juce::String& text) { setStatusText (text); }),
      backendClient (std::move (services.backend)),
      sasTokenManager (std::move (services.grants)),
      usageTracker (std::move (services.usage)),
      folderPreferences (prefsFileIn (environment.appDataRoot))
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (dialogs != nullptr && backendClient != nullptr && sasTokenManager != nullptr && usageTracker != nullptr);

    Logger::getInstance().info ("FileManagerView constructor called");

    if (environment.autoCleanupEnabled)
        TempDragCleanup::run (TempDragCleanup::dragFolderIn (environment.tempRoot), environment.autoCleanupDays,
                              environment.clock());

    (environment.dragCache != nullptr ? *environment.dragCache : DragCache::getInstance()).evictIfNeeded();

    uploadAdapter = std::make_unique<PageUploadAdapter> (*this);
    uploadPipeline = std::make_unique<UploadPipeline> (*uploadAdapter, sasTokenManager, usageTracker);
    commandDispatcher.setHandler (RowCommandId::uploadFiles, [this] (const RowCommand& command)
    {
        showUploadFilesDialog (command.blobPath, command.scope, command.projectId);
    });
    itemCommandsAdapter = std::make_unique<PageItemCommandsAdapter> (*this);
    itemCommands = std::make_unique<itemcommands::ItemCommands> (*itemCommandsAdapter, backendClient, sasTokenManager);
    for (const auto id : { RowCommandId::deleteFile, RowCommandId::deleteFolder })
        commandDispatcher.setHandler (id, [this] (const RowCommand& c)
        {
            confirmDeleteItem (c.blobPath, c.isFolder, c.name, c.scope, c.projectId, c.childRows);
        });
    for (const auto id : { RowCommandId::renameFile, RowCommandId::renameFolder })
        commandDispatcher.setHandler (id, [this] (const RowCommand& c)
        {
            showRenameDialog (c.blobPath, c.isFolder, c.name, c.scope, c.projectId);
        });
    commandDispatcher.setHandler (RowCommandId::download, [this] (const RowCommand& c)
    {
        showDownloadDialog (c.blobPath, c.name, c.scope, c.projectId);
    });
    commandDispatcher.setHandler (RowCommandId::sortNewest, [this] (const RowCommand&) { setProjectSort (0); });
    commandDispatcher.setHandler (RowCommandId::sortNameAscending, [this] (const RowCommand&) { setProjectSort (1); });
    commandDispatcher.setHandler (RowCommandId::sortNameDescending, [this] (const RowCommand&) { setProjectSort (2); });
    structure = std::make_unique<PageStructure> (*this, backendClient, sasTokenManager, environment.clipboard);
    structure->installHandlers (commandDispatcher);

    // A shared folder's links are revoked before it is renamed; the folder
    // creation of the subfolder dialog is the structure commands' own.
    itemCommands->setRevokeLinks ([this] (const std::string& folderPath, std::function<void (bool)> done)
    {
        structure->links().revokeUnder (folderPath, [done = std::move (done)] (bool ok, const std::string&) { done (ok); });
    });
    itemCommands->setRefreshQuickShares ([this] { structure->links().refreshQuickShares(); });
    Logger::getInstance().info ("FileManagerView: Backend API integration initialized");
    Logger::getInstance().info ("Backend URL: " + redactForLog (backendClient->getBaseUrl()));

    lastDownloadDirectory = lastUploadDirectory = defaultTransferFolder();
    loadFolderPreferences();

    fileTree.setDefaultOpenness (false);
    fileTree.setMultiSelectEnabled (true);
    fileTree.setColour (juce::TreeView::backgroundColourId, juce::Colour (0xffffffff));
    addAndMakeVisible (fileTree);

    logoutButton.onClick = [this] { handleLogoutButton(); };
    logoutButton.setLookAndFeel (&roundedLookAndFeel);
    addAndMakeVisible (logoutButton);

    applyThemeColours();

    statusLabel.setText ("File Manager", juce::dontSendNotification);
    statusLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (statusLabel);

    loadingLabel.setText ("Loading files...", juce::dontSendNotification);
    loadingLabel.setJustificationType (juce::Justification::centred);
    loadingLabel.setFont (juce::Font (15.0f));
    loadingLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (loadingLabel);
    addChildComponent (progressBar);

    rows = std::make_unique<ScopeRows> (*this);
    rows->attachTo (&fileTree);

    listing = std::make_unique<listing::ScopeListing> (sasTokenManager);

    ScopeLoader::Hooks hooks;
    hooks.resolveRoot = [this] (const ScopeKey& key) { return findRoot (key); };
    hooks.setStatusText = [this] (const juce::String& text) { setStatusText (text); };
    hooks.showSignedIn = [this] { updateSignedInStatus(); };
    hooks.showLoading = [this] (bool show) { loadingLabel.setVisible (show); };
    hooks.personalFailed = [this] { initialLoadDone = false; };
    hooks.trackChanged = [this] (FileTreeItem* row) { trackChangedItem (row); };
    hooks.repaintTree = [this] { fileTree.repaint(); };
    hooks.sharedDone = [this] { structure->poll().sharedChecked (environment.clock()); };
    hooks.projectPrefix = [this] (const std::string& projectId, const std::string& prefix)
    {
        if (auto* entry = rows->findProject (projectId))
            entry->blobPrefix = prefix;
    };
    hooks.foldersToOpen = [this] (const ScopeKey& key, std::set<std::string> openNow)
    {
        return folderPreferences.states.foldersToOpen (key.stateKey(), std::move (openNow));
    };
    hooks.isRootOpen = [this] (const ScopeKey& key) { return folderPreferences.states.isContainerOpen (key.stateKey()); };
    loader = std::make_unique<ScopeLoader> (*this, *listing, aliveFlag, std::move (hooks));

    setSize (600, 500);
    startTimer (idlePeriodMs);

    liveInstances.push_back (this);

    Logger::getInstance().info ("FileManagerView constructor finished");
}

FileManagerView::~FileManagerView()
{
    itemCommands.reset();     // cancels running downloads; returns at once
    uploadPipeline.reset();   // returns at once; running uploads finish without the page
    structure.reset();        // its requests' answers find it gone
    stopTimer();
    aliveFlag->store (false);

    // A page that holds nobody (after a logout or an account deletion) has
    // nothing to keep: writing now would bring back the folder a deletion
    // removed.
    if (! accessToken.empty())
        saveFolderPreferences();
    changedItems.clear();

    liveInstances.erase (std::remove (liveInstances.begin(), liveInstances.end(), this), liveInstances.end());

    dropHighlightItem = nullptr;
    loader.reset();
    rows.reset();   // takes the root row out of the tree and deletes every row
    logoutButton.setLookAndFeel (nullptr);
}

//==============================================================================
void FileManagerView::setOAuthCredentials (const std::string& newProvider, const std::string& token,
                                           const std::string& uid, const std::string& mail)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The token stays out of the log; the user's id and address are redacted.
    Logger::getInstance().info ("FileManagerView::setOAuthCredentials - provider: " + newProvider
                                + ", uid: " + redactForLog (capForLog (uid)) + ", email: " + redactForLog (capForLog (mail)));

    if (! accessToken.empty() && (newProvider != provider || uid != userId))
        forgetUserData();   // another user: nothing of the previous one may show

    provider = newProvider;
    accessToken = token;
    userId = uid;
    email = mail;
    listing->setCredentials (provider, accessToken);
    initialLoadDone = true;

    populateFileTreeFromAzure ("both");
    loadProjects();

    if (! provider.empty() && ! accessToken.empty())
    {
        sasTokenManager->preload (provider, accessToken, "personal", "write", "");
        sasTokenManager->preload (provider, accessToken, "shared", "write", "");
    }
}

void FileManagerView::setSignedInUser (backend::UserRef user)
{
    signedInUser = std::move (user);
    if (signedInUser == nullptr)
        forgetSignedInUser();
    else
        setOAuthCredentials (signedInUser->getProvider(), signedInUser->getAccessToken(), signedInUser->getUserId(),
                             signedInUser->getEmail());
}

void FileManagerView::setDarkMode (bool dark)
{
    JUCE_ASSERT_MESSAGE_THREAD

    darkMode = dark;
    applyThemeColours();
    repaint();
}

void FileManagerView::setStorageQuota (double newLimitMB, double newUsedMB)
{
    JUCE_ASSERT_MESSAGE_THREAD

    limitMB = newLimitMB;
    usedMB = newUsedMB;
    usageTracker->setCachedQuota (usedMB, limitMB);
    fileTree.repaint();

    if (onStorageQuotaChanged)
        onStorageQuotaChanged (limitMB, usedMB);
}

juce::String FileManagerView::getSignedInText() const
{
    if (accessToken.empty())
        return "Not signed in";

    return "Signed in: " + (email.empty() ? juce::String ("Unknown") : juce::String::fromUTF8 (email.c_str()));
}

void FileManagerView::updateSignedInStatus()
{
    JUCE_ASSERT_MESSAGE_THREAD

    statusLabel.setText (getSignedInText(), juce::dontSendNotification);
}

void FileManagerView::setStatusText (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusExpiry.started (environment.clock());
}

void FileManagerView::setProgress (double value)
{
    if (progress.set (value))
    {
        progressBar.setVisible (true);
        startTimer (progressPeriodMs);
        resized();
    }
    progressBar.repaint();
}

void FileManagerView::hideProgress()
{
    if (progress.hide())
    {
        progressBar.setVisible (false);
        startTimer (idlePeriodMs);
        resized();
    }
}

void FileManagerView::scheduleRetryRefresh (const std::string& scope, const std::string& projectId, juce::int64 delayMs)
{
    retryRefreshScope = scope;
    retryRefreshRoots = ScopeKey::rootsNamed (scope, projectId);
    retryRefreshTime = environment.clock() + delayMs;
}

void FileManagerView::clearSasCache()
{
    if (sasTokenManager != nullptr)
        sasTokenManager->clearAll();
}

void FileManagerView::refreshTreeLayout()
{
    if (auto* root = fileTree.getRootItem())
        root->treeHasChanged();
}

void FileManagerView::resetFolderOpenStates()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("resetFolderOpenStates called \xe2\x80\x94 clearing saved state and refreshing tree");
    folderPreferences.states.clear();
    projectListSignature.clear();
    populateFileTreeFromAzure ("both");
    loadProjects();
}

void FileManagerView::setProjectSort (int mode)
{
    JUCE_ASSERT_MESSAGE_THREAD

    projectSortMode = mode;
    saveFolderPreferences();
    projectListSignature.clear();
    loadProjects();
}

void FileManagerView::loadFolderPreferences()
{
    FolderPreferences::PageFolders folders { lastUploadDirectory, lastDownloadDirectory, projectSortMode };
    folderPreferences.load (folders);
    lastUploadDirectory = folders.lastUploadDirectory;
    lastDownloadDirectory = folders.lastDownloadDirectory;
    projectSortMode = folders.projectSortMode;
}

void FileManagerView::saveFolderPreferences()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (rows != nullptr)
        folderPreferences.save (*rows, { lastUploadDirectory, lastDownloadDirectory, projectSortMode });
}

int FileManagerView::getRowHeight() const
{
    return environment.rowHeight ? environment.rowHeight() : 21;
}

//==============================================================================
void FileManagerView::populateFileTreeFromAzure (const juce::String& scope)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("FileManagerView::populateFileTreeFromAzure called (scope: "
                                + redactForLog (capForLog (scope.toStdString())) + ")");

    reloadRoots (ScopeKey::rootsNamed (scope.toStdString(), {}));
}

void FileManagerView::populateProjectFiles (const std::string& projectId)
{
    reload (ScopeKey::project (projectId));
}

void FileManagerView::reload (const ScopeKey& root)
{
    reloadRoots ({ root });
}

bool FileManagerView::canList()
{
    if (! provider.empty() && ! accessToken.empty())
        return true;

    Logger::getInstance().error ("OAuth credentials not set, cannot fetch files");
    setStatusText ("Not authenticated");
    loadingLabel.setVisible (false);
    return false;
}

void FileManagerView::reloadRoots (const std::vector<ScopeKey>& roots)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The storage roots need the credentials, asked once for all of them; a
    // project's folder is there only while signed in.
    const auto needsCredentials = std::any_of (roots.begin(), roots.end(), [] (const ScopeKey& r) { return ! r.isProject(); });
    if (needsCredentials && ! canList())
        return;

    for (const auto& root : roots)
    {
        if (root.isProject())
        {
            auto* entry = rows->findProject (root.projectId);
            if (entry == nullptr || entry->folderItem == nullptr)
            {
                Logger::getInstance().error ("populateProjectFiles: project not found: " + redactForLog (capForLog (root.projectId)));
                continue;
            }
        }
        else if (root.isPersonal())
        {
            loadingLabel.setVisible (true);
            setStatusText ("Loading files...");
        }
        loadRoot (root);
    }
}

FileTreeItem* FileManagerView::findRoot (const ScopeKey& key)
{
    if (key.isPersonal()) return rows->personalRootItem;
    if (key.isShared())   return rows->sharedRootItem;
    auto* entry = rows->findProject (key.projectId);
    return entry != nullptr ? entry->folderItem : nullptr;
}

void FileManagerView::loadRoot (const ScopeKey& key)
{
    auto* root = findRoot (key);
    // The highlighted row may be about to go with the root's rows.
    for (juce::TreeViewItem* row = dropHighlightItem; row != nullptr; row = row->getParentItem())
        if (row == root)
        {
            clearDropHighlight();
            break;
        }

    loader->load (key);
}

void FileManagerView::loadProjects()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (provider.empty() || accessToken.empty())
        return;

    Logger::getInstance().info ("FileManagerView::loadProjects - fetching project list");

    backendClient->listProjects (provider, accessToken,
        ifAlive (aliveFlag, [this] (const std::vector<BackendClient::ProjectSummary>& projects)
        {
            // The rebuild runs on a later turn of the message loop.
            postIfAlive (aliveFlag, [this, projects] { applyProjects (projects); });
        }),
        ifAlive (aliveFlag, [] (const BackendClient::ErrorResponse& error)
        {
            Logger::getInstance().error ("FileManagerView::loadProjects failed: " + redactForLog (capForLog (error.message)));
        }));
}

void FileManagerView::applyProjects (const std::vector<BackendClient::ProjectSummary>& projects)
{
    if (onProjectsLoaded)
        onProjectsLoaded (projects);

    auto signature = projectlist::signature (projects);
    if (signature == projectListSignature)
        return;   // the rows, their open states and loaded files stay

    Logger::getInstance().info ("Project list changed, rebuilding project folders");
    projectListSignature = std::move (signature);

    std::vector<ScopeRows::Project> folders;
    for (const auto& project : projectlist::sorted (projects, projectSortMode))
        folders.push_back ({ project.id, project.name, project.role, project.usedMB });

    clearDropHighlight();   // the highlighted row may be a project's
    const auto& entries = rows->setProjects (folders);
    for (const auto& entry : entries)
        entry.folderItem->setOpen (folderPreferences.states.isContainerOpen ("project:" + entry.id));

    Logger::getInstance().info ("FileManagerView::loadProjects - created " + std::to_string (entries.size())
                                + " project folders");

    // By id: each listing finds its project's row again when it lands.
    std::vector<std::string> ids;
    for (const auto& entry : entries)
        ids.push_back (entry.id);
    for (const auto& id : ids)
        populateProjectFiles (id);
}

//==============================================================================
void FileManagerView::broadcastScopeChanged (const std::string& scope, const std::string& projectId,
                                             FileManagerView* sender)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // "both" and "all" bring the project list along with the storage roots.
    const auto roots = ScopeKey::rootsNamed (scope, projectId);
    const bool withProjects = scope == "both" || scope == "all";

    for (auto* page : liveInstances)
    {
        if (page == sender)
            continue;

        postIfAlive (page->aliveFlag, [page, roots, withProjects]
        {
            page->reloadRoots (roots);
            if (withProjects)
                page->loadProjects();
        });
    }
}

//==============================================================================
void FileManagerView::handleLogoutButton()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Logout button clicked");

    saveFolderPreferences();
    forgetSignedInUser();

    const auto loginState = environment.appDataRoot.getChildFile ("login_state.txt");
    if (loginState.existsAsFile())
    {
        loginState.deleteFile();
        Logger::getInstance().info ("Login state file deleted");
    }

    if (onLogout)
        onLogout();
}

void FileManagerView::forgetSignedInUser()
{
    JUCE_ASSERT_MESSAGE_THREAD

    provider.clear();
    accessToken.clear();
    userId.clear();
    email.clear();
    forgetUserData();
}

void FileManagerView::forgetUserData()
{
    clearDropHighlight();
    changedItems.clear();
    listing->clear();   // grants, listing clients, prefixes, known files, requests in flight
    structure->links().clear();
    structure->poll().reset();
    rows->clearAll();
    projectListSignature.clear();
    retryRefreshTime = 0;
    initialLoadDone = false;
}

//==============================================================================
std::string FileManagerView::getScopeForItem (FileTreeItem* row) { return rows->getScopeForItem (row); }
std::string FileManagerView::getProjectIdForItem (FileTreeItem* row) { return rows->getProjectIdForItem (row); }
bool FileManagerView::isViewerRole (FileTreeItem* row) { return rows->isViewerRole (row); }
bool FileManagerView::isContainerRoot (FileTreeItem* row) { return rows->isContainerRoot (row); }
bool FileManagerView::isProjectRootItem (FileTreeItem* row) { return rows->isProjectRootItem (row); }
FileTreeItem* FileManagerView::findProjectRootItem (FileTreeItem* row) { return rows->findProjectRootItem (row); }

juce::String FileManagerView::getStorageText (FileTreeItem* row)
{
    if (row == nullptr)
        return {};

    if (rows->isContainerRoot (row))
        return formatStorageAmount (static_cast<double> (row->getTotalSizeBytes()) / 1048576.0);

    if (const auto* entry = rows->findProjectOfRow (row))
    {
        const auto total = row->getTotalSizeBytes();
        return formatProjectStorage (total > 0 ? static_cast<double> (total) / 1048576.0 : entry->usedMB, entry->role);
    }
    return {};
}

bool FileManagerView::hasActiveQuickShare (const juce::String& folderPath)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return structure != nullptr && structure->links().hasActiveQuickShare (folderPath.toStdString());
}

juce::String FileManagerView::getQuickShareTimeRemaining (const juce::String& folderPath)
{
    return structure != nullptr ? structure->links().getQuickShareTimeRemaining (folderPath.toStdString()) : juce::String();
}

//==============================================================================
void FileManagerView::createFolder (const juce::String& folderName, const juce::String& parentPath,
                                    const std::string& scope, const std::string& projectId)
{
    structure->folders().createFolder (folderName, parentPath, scope, projectId);
}

void FileManagerView::moveItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                                const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    structure->mover().moveItem (sourcePath, isFolder, destinationFolder, scope, destScope, projectId);
}

void FileManagerView::copyItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                                const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    structure->mover().copyItem (sourcePath, isFolder, destinationFolder, scope, destScope, projectId);
}

void FileManagerView::batchMoveItems (const juce::var& items, const juce::String& destinationFolder,
                                      const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    structure->mover().batchMoveItems (items, destinationFolder, scope, destScope, projectId);
}

void FileManagerView::batchCopyItems (const juce::var& items, const juce::String& destinationFolder,
                                      const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    structure->mover().batchCopyItems (items, destinationFolder, scope, destScope, projectId);
}

void FileManagerView::refreshAfterMoveOrCopy (const std::string& scope, const std::string& destScope,
                                              const std::string& projectId, bool sameScope)
{
    structure->mover().refreshAfterMoveOrCopy (scope, destScope, projectId, sameScope);
}

void FileManagerView::refreshQuickShares() { structure->links().refreshQuickShares(); }

std::string FileManagerView::getQuickShareToken (const juce::String& folderPath)
{
    return structure->links().getQuickShareToken (folderPath.toStdString());
}

void FileManagerView::showQuickShareDialog (const juce::String& folderPath, const juce::String& folderName,
                                            const std::string& permissions, bool isQuickShareRoot)
{
    structure->sharing().showQuickShareDialog (folderPath, folderName, permissions, isQuickShareRoot);
}

void FileManagerView::confirmCancelQuickShare (const juce::String& folderPath, const juce::String& folderName)
{
    structure->links().confirmCancelQuickShare (folderPath, folderName);
}

void FileManagerView::confirmDeleteProject (const std::string& projectId, const juce::String& projectName)
{
    structure->projects().confirmDeleteProject (projectId, projectName);
}

void FileManagerView::checkSharedFolderForChanges()
{
    if (! provider.empty() && ! accessToken.empty())
        loader->check (ScopeKey::shared());
}

//==============================================================================
void FileManagerView::setDropHighlightItem (FileTreeItem* row)
{
    if (row == dropHighlightItem)
        return;

    clearDropHighlight();
    dropHighlightItem = row;

    if (row != nullptr && ! row->isDropHighlighted)
    {
        row->isDropHighlighted = true;
        row->repaintItem();
    }
}

void FileManagerView::clearDropHighlight()
{
    auto* row = std::exchange (dropHighlightItem, nullptr);
    if (row != nullptr && row->isDropHighlighted)
    {
        row->isDropHighlighted = false;
        row->repaintItem();
    }
}

juce::TreeViewItem* FileManagerView::rowUnderMouse()
{
    const auto local = fileTree.getLocalPoint (nullptr, environment.mousePosition());
    return fileTree.getItemAt (local.y);
}

void FileManagerView::updateDropHighlight()
{
    auto* row = dynamic_cast<FileTreeItem*> (rowUnderMouse());

    if (row != nullptr && row->isFolder && ! row->isSectionHeader)
        setDropHighlightItem (row);
    else
        clearDropHighlight();
}

//==============================================================================
bool FileManagerView::isInterestedInFileDrag (const juce::StringArray& files)
{
    return ! files.isEmpty() && ! accessToken.empty();
}

void FileManagerView::filesDropped (const juce::StringArray& files, int, int)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setDropHighlightItem (nullptr);
    if (files.isEmpty() || accessToken.empty() || uploadPipeline == nullptr)
        return;

    UploadPipeline::Target target;
    auto* shown = rowUnderMouse();
    if (shown == nullptr)
        shown = fileTree.getItemOnRow (0);

    if (auto* row = dynamic_cast<FileTreeItem*> (shown))
    {
        target.scope = getScopeForItem (row);
        target.projectId = getProjectIdForItem (row);
        if (row->isFolder)
            target.folder = row->blobPath;
    }

    uploadPipeline->filesDropped (files, target);
}

void FileManagerView::handleDroppedFile (const std::string& localPath, const std::string& relativeBlobPath,
                                         const juce::String& displayName, const std::string& scope,
                                         const std::string& projectId, std::shared_ptr<BatchUploadTracker> tracker)
{
    if (uploadPipeline != nullptr)
        uploadPipeline->handleDroppedFile (localPath, relativeBlobPath, displayName, scope, projectId, std::move (tracker));
}

void FileManagerView::showUploadFilesDialog (const juce::String& folderPath, const std::string& scope,
                                             const std::string& projectId)
{
    dialogs->chooseFilesToOpen ("Select files to upload", lastUploadDirectory,
                                ifAlive (aliveFlag, [this, folderPath, scope, projectId] (const juce::Array<juce::File>& chosen)
    {
        for (const auto& file : chosen)
        {
            if (! file.existsAsFile())
                continue;

            const auto fileName = file.getFileName();
            const auto blobPath = folderPath.isEmpty() ? fileName : folderPath + "/" + fileName;
            handleDroppedFile (file.getFullPathName().toStdString(), blobPath.toStdString(), fileName, scope,
                               projectId, nullptr);
        }
    }));
}

void FileManagerView::confirmDeleteItem (const juce::String& blobPath, bool isFolder, const juce::String& name,
                                         const std::string& scope, const std::string& projectId, int childRows)
{
    itemCommands->deletion.confirmDeleteItem ({ blobPath, isFolder, name, scope, projectId, childRows });
}

void FileManagerView::showRenameDialog (const juce::String& blobPath, bool isFolder, const juce::String& name,
                                        const std::string& scope, const std::string& projectId)
{
    itemCommands->rename.showRenameDialog ({ blobPath, isFolder, name, scope, projectId });
}

void FileManagerView::performRename (const juce::String& blobPath, bool isFolder, const juce::String& oldName,
                                     const juce::String& newName, const std::string& scope, const std::string& projectId)
{
    itemCommands->rename.performRename ({ blobPath, isFolder, oldName, scope, projectId }, newName);
}

void FileManagerView::showDownloadDialog (const juce::String& blobPath, const juce::String& name,
                                          const std::string& scope, const std::string& projectId)
{
    itemCommands->download.showDownloadDialog ({ blobPath, false, name, scope, projectId });
}

void FileManagerView::showCreateSubfolderDialog (const juce::String& parentFolderPath, const std::string& scope,
                                                 const std::string& projectId)
{
    structure->folders().showCreateSubfolderDialog (parentFolderPath, scope, projectId);
}

void FileManagerView::trackChangedItem (FileTreeItem* row) { changedItems.track (row); }
void FileManagerView::untrackChangedItem (FileTreeItem* row) { changedItems.untrack (row); }

void FileManagerView::runRowCommand (const RowCommand& command)
{
    commandDispatcher.dispatch (command);
}

//==============================================================================
void FileManagerView::timerCallback()
{
    const auto now = environment.clock();

    if (progress.animate())
        progressBar.repaint();

    if (statusExpiry.expiredAt (now))
        updateSignedInStatus();

    if (retryRefreshTime != 0 && now >= retryRefreshTime)
    {
        retryRefreshTime = 0;
        Logger::getInstance().info ("Post-upload retry refresh (scope: " + retryRefreshScope + ")");
        sasTokenManager->invalidate (retryRefreshScope, "read", "");
        reloadRoots (retryRefreshRoots);
    }

    structure->poll().firstRefreshStep (now);

    for (auto* row : changedItems.sweep (now))
        row->repaintItem();

    structure->poll().pollStep (now);

    if (structure->links().getNumActive() > 0)
        fileTree.repaint();   // the rows show the links' remaining time
}

void FileManagerView::visibilityChanged()
{
    Logger::getInstance().info (juce::String ("FileManagerView::visibilityChanged - isVisible: ")
                                    .toStdString() + (isVisible() ? "true" : "false"));
    if (! isVisible())
        return;

    if (! initialLoadDone && rows->personalRootItem->getNumSubItems() == 0)
    {
        updateSignedInStatus();
        Logger::getInstance().info ("FileManagerView now visible, loading files...");
        initialLoadDone = true;
        populateFileTreeFromAzure ("both");
    }
    else
    {
        updateSignedInStatus();
    }
    loadProjects();
}

//==============================================================================
void FileManagerView::applyThemeColours()
{
    const auto dark = darkMode;
    const auto pick = [dark] (juce::uint32 darkColour, juce::uint32 lightColour) { return juce::Colour (dark ? darkColour : lightColour); };
    roundedLookAndFeel.darkMode = dark;

    logoutButton.setColour (juce::TextButton::buttonColourId, pick (0xff3a4046, 0xfff2f2f2));
    logoutButton.setColour (juce::TextButton::buttonOnColourId, pick (0xff4a5158, 0xffe6e6e6));
    logoutButton.setColour (juce::TextButton::textColourOffId, pick (0xfff0f0f0, 0xff1f2a30));
    logoutButton.setColour (juce::TextButton::textColourOnId, pick (0xffffffff, 0xff1f2a30));
    statusLabel.setColour (juce::Label::textColourId, pick (0xfff0f0f0, 0xff000000));
    loadingLabel.setColour (juce::Label::textColourId, pick (0xffd3d3d3, 0xff808080));
    fileTree.setColour (juce::TreeView::backgroundColourId, pick (0xff24282c, 0xffffffff));
    progressBar.setColour (juce::ProgressBar::foregroundColourId, pick (0xff5ec4d4, 0xff4a90d9));
    progressBar.setColour (juce::ProgressBar::backgroundColourId, pick (0xff3b4248, 0xffe0e0e0));

    logoutButton.repaint();
    statusLabel.repaint();
    fileTree.repaint();
    repaint();
}

void FileManagerView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (darkMode ? 0xff202428 : 0xfff5f5f5));
    g.setColour (juce::Colour (darkMode ? 0xff1a1e22 : 0xfff0f0f0));
    g.drawRect (getLocalBounds(), 1);

    if (darkMode)
    {
        g.setColour (juce::Colour (0xff22262a));
        g.fillRect (0, statusLabel.getBottom() + 4, getWidth(), 1);
    }
}

void FileManagerView::resized()
{
    auto area = getLocalBounds().reduced (10);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    statusLabel.setBounds (area.removeFromTop (25));
    area.removeFromTop (5);

    if (progressBar.isVisible())
    {
        progressBar.setBounds (area.removeFromTop (20));
        area.removeFromTop (5);
    }

    logoutButton.setBounds (area.removeFromBottom (30));
    area.removeFromBottom (5);

    fileTree.setBounds (area);
    loadingLabel.setBounds (area);
}
