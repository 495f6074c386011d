#include "FileManagerView.h"

#include "DragCache.h"
#include "FolderPrefsText.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "ProjectListOrder.h"
#include "SasTokenManager.h"
#include "StorageText.h"
#include "StorageUsageTracker.h"
#include "TempDragCleanup.h"

#include <algorithm>

using namespace filemanager;

std::vector<FileManagerView*> FileManagerView::liveInstances;

namespace
{
juce::File prefsFileIn (const juce::File& appDataRoot)
{
    return appDataRoot == juce::File() ? juce::File() : appDataRoot.getChildFile (folderprefs::fileName);
}

juce::File defaultTransferFolder()
{
    const auto downloads = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads");
    return downloads.isDirectory() ? downloads : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

/** The root a door's scope name and project id stand for; a name that stands
    for none is logged and the door does nothing. */
template <typename Fn>
void withRoot (const std::string& scope, const std::string& projectId, Fn&& fn)
{
    if (const auto root = ScopeKey::fromWireName (scope, projectId))
        fn (*root);
    else
        Logger::getInstance().warn ("FileManagerView: no scope named " + capForLog (scope) + ", nothing done");
}
} // namespace

FileManagerView::FileManagerView (PageServices pageServices, PageEnvironment env)
    : environment (std::move (env)),
      services (std::move (pageServices)),
      statusLine ([this] { return getSignedInText(); }, environment.clock),
      commandDispatcher ([this] (const juce::String& text) { setStatusText (text); }),
      folderPreferences (prefsFileIn (environment.appDataRoot))
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (services.dialogs != nullptr && services.backend != nullptr && services.grants != nullptr && services.usage != nullptr);

    Logger::getInstance().info ("FileManagerView constructor called");

    if (environment.autoCleanupEnabled)
        TempDragCleanup::run (TempDragCleanup::dragFolderIn (environment.tempRoot), environment.autoCleanupDays,
                              environment.clock());

    (environment.dragCache != nullptr ? *environment.dragCache : DragCache::getInstance()).evictIfNeeded();

    commands = std::make_unique<PageCommands> (port, services, environment.clipboard,
                                               PageCommands::Hooks { [this] { checkSharedFolderForChanges(); },
                                                                     [this] { fileTree.repaint(); } });
    installRowHandlers();
    Logger::getInstance().info ("FileManagerView: Backend API integration initialized");
    Logger::getInstance().info ("Backend URL: " + redactForLog (services.backend->getBaseUrl()));

    lastDownloadDirectory = lastUploadDirectory = defaultTransferFolder();
    loadFolderPreferences();

    fileTree.setDefaultOpenness (false);
    fileTree.setMultiSelectEnabled (true);
    addAndMakeVisible (fileTree);

    logoutButton.onClick = [this] { handleLogoutButton(); };
    logoutButton.setLookAndFeel (&roundedLookAndFeel);
    addAndMakeVisible (logoutButton);

    statusLine.onHeightChanged = [this] { resized(); };
    addAndMakeVisible (statusLine);

    loadingLabel.setText ("Loading files...", juce::dontSendNotification);
    loadingLabel.setJustificationType (juce::Justification::centred);
    loadingLabel.setFont (juce::Font (15.0f));
    loadingLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (loadingLabel);
    applyThemeColours();

    rows = std::make_unique<ScopeRows> (*this);
    rows->attachTo (&fileTree);
    listing = std::make_unique<listing::ScopeListing> (services.grants);
    loader = std::make_unique<ScopeLoader> (*this, *rows, *listing, aliveFlag, loaderHooks());
    projectList = std::make_unique<ProjectListLoader> (FilesBackend (services.backend), [this] { return signedInUser; },
                                                       [this] (const ProjectListLoader::Projects& p) { applyProjects (p); });

    setSize (600, 500);
    addTimedSteps();
    schedule.start();

    liveInstances.push_back (this);

    Logger::getInstance().info ("FileManagerView constructor finished");
}

FileManagerView::~FileManagerView()
{
    commands.reset();   // cancels running downloads; running uploads finish without the page
    schedule.stop();
    aliveFlag->store (false);

    // A page that holds nobody (after a logout or an account deletion) has
    // nothing to keep: writing now would bring back the folder a deletion
    // removed.
    if (signedInUser != nullptr)
        saveFolderPreferences();
    changedItems.clear();

    liveInstances.erase (std::remove (liveInstances.begin(), liveInstances.end(), this), liveInstances.end());

    dropHighlightItem = nullptr;
    loader.reset();
    rows.reset();   // takes the root row out of the tree and deletes every row
    logoutButton.setLookAndFeel (nullptr);
}

ScopeLoader::Hooks FileManagerView::loaderHooks()
{
    ScopeLoader::Hooks hooks;
    hooks.isSignedIn = [this] { return backend::isSignedIn (signedInUser); };
    hooks.setStatusText = [this] (const juce::String& text) { setStatusText (text); };
    hooks.showSignedIn = [this] { updateSignedInStatus(); };
    hooks.showLoading = [this] (bool show) { loadingLabel.setVisible (show); };
    hooks.personalFailed = [this] { initialLoadDone = false; };
    hooks.trackChanged = [this] (FileTreeItem* row) { trackChangedItem (row); };
    hooks.repaintTree = [this] { fileTree.repaint(); };
    hooks.sharedDone = [this] { commands->poll().sharedChecked (environment.clock()); };
    hooks.replacingRowsOf = [this] (FileTreeItem* root)
    {
        // The highlighted row may be about to go with the root's rows.
        for (juce::TreeViewItem* row = dropHighlightItem; row != nullptr; row = row->getParentItem())
            if (row == root)
                return clearDropHighlight();
    };
    hooks.foldersToOpen = [this] (const ScopeKey& key, std::set<std::string> openNow)
    {
        return folderPreferences.states.foldersToOpen (key.stateKey(), std::move (openNow));
    };
    hooks.isRootOpen = [this] (const ScopeKey& key) { return folderPreferences.states.isContainerOpen (key.stateKey()); };
    return hooks;
}

void FileManagerView::installRowHandlers()
{
    commands->installHandlers (commandDispatcher);
    commandDispatcher.setHandler (RowCommandId::uploadFiles, [this] (const RowCommand& command)
    {
        showUploadFilesDialog (command.blobPath, command.scope);
    });
    commandDispatcher.setHandler (RowCommandId::sortNewest, [this] (const RowCommand&) { setProjectSort (0); });
    commandDispatcher.setHandler (RowCommandId::sortNameAscending, [this] (const RowCommand&) { setProjectSort (1); });
    commandDispatcher.setHandler (RowCommandId::sortNameDescending, [this] (const RowCommand&) { setProjectSort (2); });
}

void FileManagerView::addTimedSteps()
{
    statusLine.addStepsTo (schedule);
    commands->addStepsTo (schedule);
    schedule.add ("changed-row sweep", [this] (juce::int64 now)
    {
        for (auto* row : changedItems.sweep (now))
            row->repaintItem();
    });
}

//==============================================================================
void FileManagerView::setSignedInUser (backend::UserRef user)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (user == nullptr)
        return forgetSignedInUser();

    Logger::getInstance().info ("FileManagerView::setSignedInUser - provider: " + user->getProvider()
                                + ", uid: " + redactForLog (capForLog (user->getUserId()))
                                + ", email: " + redactForLog (capForLog (user->getEmail())));

    if (signedInUser != nullptr && signedInUser != user)
        forgetUserData();   // another user: nothing of the previous one may show

    if (userMadeHere != nullptr && userMadeHere != user)
        std::exchange (userMadeHere, nullptr)->end();

    signedInUser = std::move (user);
    listing->setUser (signedInUser);
    initialLoadDone = true;

    reload (ScopeSet::everything());

    // The first upload into either storage root finds its grant in the cache.
    services.grants->preload (signedInUser, ScopeKey::personal().wireName(), "write", "");
    services.grants->preload (signedInUser, ScopeKey::shared().wireName(), "write", "");
}

void FileManagerView::setOAuthCredentials (const std::string& provider, const std::string& token,
                                           const std::string& uid, const std::string& mail)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The token stays out of the log; the user's id and address are redacted.
    Logger::getInstance().info ("FileManagerView::setOAuthCredentials - provider: " + provider
                                + ", uid: " + redactForLog (capForLog (uid)) + ", email: " + redactForLog (capForLog (mail)));

    if (provider.empty() || token.empty())
        return forgetSignedInUser();

    // The same person again (a renewed token): the same user, its work goes on.
    if (signedInUser != nullptr && signedInUser->isSignedIn() && signedInUser->getProvider() == provider
        && signedInUser->getUserId() == uid && signedInUser->getEmail() == mail)
    {
        signedInUser->adoptToken (token);
        return setSignedInUser (signedInUser);
    }

    auto made = std::make_shared<backend::SignedInUser> (provider, uid, mail, token);
    made->setRenewer (ifAlive (aliveFlag, [this] (std::function<void (const std::string&)> done)
    {
        if (onTokenRefreshRequested)
            onTokenRefreshRequested (std::move (done));
        else
            done ({});
    }));
    userMadeHere = made;
    setSignedInUser (std::move (made));
}

void FileManagerView::forgetSignedInUser()
{
    JUCE_ASSERT_MESSAGE_THREAD

    signedInUser = nullptr;
    if (userMadeHere != nullptr)
        std::exchange (userMadeHere, nullptr)->end();
    forgetUserData();
}

void FileManagerView::forgetUserData()
{
    commands->forgetUser();
    projectList->forget();
    listing->clear();   // the user, grants, listing clients, prefixes, known files, listings in flight
    clearDropHighlight();
    changedItems.clear();
    rows->clearAll();
    projectListSignature.clear();
    initialLoadDone = false;
    loadingLabel.setVisible (false);
    hideProgress();
    usedMB = 0.0;
    limitMB = 200.0;
}

void FileManagerView::handleLogoutButton()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Logout button clicked");

    saveFolderPreferences();
    forgetSignedInUser();

    if (environment.loginStateFile.existsAsFile())
    {
        environment.loginStateFile.deleteFile();
        Logger::getInstance().info ("Login state file deleted");
    }

    if (onLogout)
        onLogout();
}

juce::String FileManagerView::getSignedInText() const
{
    if (! backend::isSignedIn (signedInUser))
        return "Not signed in";

    const auto& email = signedInUser->getEmail();
    return "Signed in: " + (email.empty() ? juce::String ("Unknown") : juce::String::fromUTF8 (email.c_str()));
}

void FileManagerView::updateSignedInStatus()
{
    JUCE_ASSERT_MESSAGE_THREAD
    statusLine.showSignedIn();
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
    services.usage->setCachedQuota (usedMB, limitMB);
    fileTree.repaint();

    if (onStorageQuotaChanged)
        onStorageQuotaChanged (limitMB, usedMB);
}

void FileManagerView::setStatusText (const juce::String& text) { statusLine.setStatusText (text); }
void FileManagerView::setProgress (double value)              { statusLine.setProgress (value); }
void FileManagerView::hideProgress()                          { statusLine.hideProgress(); }

void FileManagerView::clearSasCache()
{
    services.grants->clearAll();
}

void FileManagerView::refreshTreeLayout()
{
    if (auto* root = fileTree.getRootItem())
        root->treeHasChanged();
}

//==============================================================================
void FileManagerView::reload (const ScopeSet& roots)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! roots.roots.empty())
        loader->reload (roots.roots);
    if (roots.projectList)
        loadProjects();
}

void FileManagerView::populateFileTreeFromAzure (const juce::String& scope)
{
    Logger::getInstance().info ("FileManagerView::populateFileTreeFromAzure called (scope: "
                                + redactForLog (capForLog (scope.toStdString())) + ")");

    // Only the storage roots: a project is listed through its id.
    auto roots = ScopeSet::named (scope.toStdString(), {}).roots;
    reload ({ roots, false });
}

void FileManagerView::populateProjectFiles (const std::string& projectId)
{
    reload (ScopeSet::of (ScopeKey::project (projectId)));
}

void FileManagerView::loadProjects()
{
    JUCE_ASSERT_MESSAGE_THREAD
    projectList->load (signedInUser);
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
    ScopeSet projectRoots;
    for (const auto& entry : entries)
    {
        const auto root = ScopeKey::project (entry.id);
        entry.folderItem->setOpen (folderPreferences.states.isContainerOpen (root.stateKey()));
        projectRoots.roots.push_back (root);
    }

    Logger::getInstance().info ("FileManagerView::loadProjects - created " + std::to_string (entries.size())
                                + " project folders");

    // By id: each listing finds its project's row again when it lands.
    reload (projectRoots);
}

void FileManagerView::broadcastScopeChanged (const ScopeSet& changed, FileManagerView* sender)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* page : liveInstances)
        if (page != sender)
            postIfAlive (page->aliveFlag, [page, changed] { page->reload (changed); });
}

void FileManagerView::broadcastScopeChanged (const std::string& scope, const std::string& projectId,
                                             FileManagerView* sender)
{
    broadcastScopeChanged (ScopeSet::named (scope, projectId), sender);
}

//==============================================================================
void FileManagerView::resetFolderOpenStates()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("resetFolderOpenStates called \xe2\x80\x94 clearing saved state and refreshing tree");
    folderPreferences.states.clear();
    projectListSignature.clear();
    reload (ScopeSet::everything());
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
ScopeKey FileManagerView::scopeOf (FileTreeItem* row)            { return rows->scopeOf (row); }
std::string FileManagerView::getScopeForItem (FileTreeItem* row)  { return scopeOf (row).wireName(); }
std::string FileManagerView::getProjectIdForItem (FileTreeItem* row) { return scopeOf (row).projectId; }
bool FileManagerView::isViewerRole (FileTreeItem* row)            { return rows->isViewerRole (row); }
bool FileManagerView::isContainerRoot (FileTreeItem* row)         { return rows->isContainerRoot (row); }
bool FileManagerView::isProjectRootItem (FileTreeItem* row)       { return rows->isProjectRootItem (row); }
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
    return commands != nullptr && commands->links().hasActiveQuickShare (folderPath.toStdString());
}

juce::String FileManagerView::getQuickShareTimeRemaining (const juce::String& folderPath)
{
    return commands != nullptr ? commands->links().getQuickShareTimeRemaining (folderPath.toStdString()) : juce::String();
}

//==============================================================================
void FileManagerView::createFolder (const juce::String& folderName, const juce::String& parentPath,
                                    const std::string& scope, const std::string& projectId)
{
    withRoot (scope, projectId, [&] (const ScopeKey& root) { commands->folders().createFolder (folderName, parentPath, root); });
}

void FileManagerView::showCreateSubfolderDialog (const juce::String& parentFolderPath, const std::string& scope,
                                                 const std::string& projectId)
{
    withRoot (scope, projectId, [&] (const ScopeKey& root) { commands->folders().showCreateSubfolderDialog (parentFolderPath, root); });
}

void FileManagerView::moveItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                                const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    withRoot (scope, projectId, [&] (const ScopeKey& from) { withRoot (destScope, projectId, [&] (const ScopeKey& to)
    {
        commands->mover().moveItem (sourcePath, isFolder, destinationFolder, from, to);
    }); });
}

void FileManagerView::copyItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                                const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    withRoot (scope, projectId, [&] (const ScopeKey& from) { withRoot (destScope, projectId, [&] (const ScopeKey& to)
    {
        commands->mover().copyItem (sourcePath, isFolder, destinationFolder, from, to);
    }); });
}

void FileManagerView::batchMoveItems (const juce::var& items, const juce::String& destinationFolder,
                                      const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    withRoot (scope, projectId, [&] (const ScopeKey& from) { withRoot (destScope, projectId, [&] (const ScopeKey& to)
    {
        commands->mover().batchMoveItems (items, destinationFolder, from, to);
    }); });
}

void FileManagerView::batchCopyItems (const juce::var& items, const juce::String& destinationFolder,
                                      const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    withRoot (scope, projectId, [&] (const ScopeKey& from) { withRoot (destScope, projectId, [&] (const ScopeKey& to)
    {
        commands->mover().batchCopyItems (items, destinationFolder, from, to);
    }); });
}

void FileManagerView::refreshAfterMoveOrCopy (const std::string& scope, const std::string& destScope,
                                              const std::string& projectId, bool)
{
    withRoot (scope, projectId, [&] (const ScopeKey& from) { withRoot (destScope, projectId, [&] (const ScopeKey& to)
    {
        commands->mover().refreshAfterMoveOrCopy (from, to);
    }); });
}

void FileManagerView::refreshQuickShares() { commands->links().refreshQuickShares(); }

std::string FileManagerView::getQuickShareToken (const juce::String& folderPath)
{
    return commands->links().getQuickShareToken (folderPath.toStdString());
}

void FileManagerView::showQuickShareDialog (const juce::String& folderPath, const juce::String& folderName,
                                            const std::string& permissions, bool isQuickShareRoot)
{
    commands->sharing().showQuickShareDialog (folderPath, folderName, permissions, isQuickShareRoot);
}

void FileManagerView::confirmCancelQuickShare (const juce::String& folderPath, const juce::String& folderName)
{
    commands->links().confirmCancelQuickShare (folderPath, folderName);
}

void FileManagerView::confirmDeleteProject (const std::string& projectId, const juce::String& projectName)
{
    commands->projects().confirmDeleteProject (projectId, projectName);
}

void FileManagerView::checkSharedFolderForChanges()
{
    if (backend::isSignedIn (signedInUser))
        loader->check (ScopeKey::shared());
}

void FileManagerView::confirmDeleteItem (const juce::String& blobPath, bool isFolder, const juce::String& name,
                                         const std::string& scope, const std::string& projectId, int childRows)
{
    withRoot (scope, projectId, [&] (const ScopeKey& root)
    {
        commands->items().deletion.confirmDeleteItem ({ blobPath, isFolder, name, root, childRows });
    });
}

void FileManagerView::showRenameDialog (const juce::String& blobPath, bool isFolder, const juce::String& name,
                                        const std::string& scope, const std::string& projectId)
{
    withRoot (scope, projectId, [&] (const ScopeKey& root) { commands->items().rename.showRenameDialog ({ blobPath, isFolder, name, root }); });
}

void FileManagerView::performRename (const juce::String& blobPath, bool isFolder, const juce::String& oldName,
                                     const juce::String& newName, const std::string& scope, const std::string& projectId)
{
    withRoot (scope, projectId, [&] (const ScopeKey& root)
    {
        commands->items().rename.performRename ({ blobPath, isFolder, oldName, root }, newName);
    });
}

void FileManagerView::showDownloadDialog (const juce::String& blobPath, const juce::String& name,
                                          const std::string& scope, const std::string& projectId)
{
    withRoot (scope, projectId, [&] (const ScopeKey& root) { commands->items().download.showDownloadDialog ({ blobPath, false, name, root }); });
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
    return ! files.isEmpty() && backend::isSignedIn (signedInUser);
}

void FileManagerView::filesDropped (const juce::StringArray& files, int, int)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setDropHighlightItem (nullptr);
    if (files.isEmpty() || ! backend::isSignedIn (signedInUser))
        return;

    UploadPipeline::Target target;
    auto* shown = rowUnderMouse();
    if (shown == nullptr)
        shown = fileTree.getItemOnRow (0);

    if (auto* row = dynamic_cast<FileTreeItem*> (shown))
    {
        target.scope = scopeOf (row);
        if (row->isFolder)
            target.folder = row->blobPath;
    }

    commands->uploads().filesDropped (files, target);
}

void FileManagerView::handleDroppedFile (const std::string& localPath, const std::string& relativeBlobPath,
                                         const juce::String& displayName, const std::string& scope,
                                         const std::string& projectId, std::shared_ptr<BatchUploadTracker> tracker)
{
    withRoot (scope, projectId, [&] (const ScopeKey& root)
    {
        commands->uploads().handleDroppedFile (localPath, relativeBlobPath, displayName, root, std::move (tracker));
    });
}

void FileManagerView::showUploadFilesDialog (const juce::String& folderPath, const std::string& scope,
                                             const std::string& projectId)
{
    withRoot (scope, projectId, [&] (const ScopeKey& root) { showUploadFilesDialog (folderPath, root); });
}

void FileManagerView::showUploadFilesDialog (const juce::String& folderPath, const ScopeKey& scope)
{
    getDialogs().chooseFilesToOpen ("Select files to upload", lastUploadDirectory,
                                    ifAlive (aliveFlag, [this, folderPath, scope] (const juce::Array<juce::File>& chosen)
    {
        for (const auto& file : chosen)
        {
            if (! file.existsAsFile())
                continue;

            const auto fileName = file.getFileName();
            const auto blobPath = folderPath.isEmpty() ? fileName : folderPath + "/" + fileName;
            commands->uploads().handleDroppedFile (file.getFullPathName().toStdString(), blobPath.toStdString(),
                                                   fileName, scope, nullptr);
        }
    }));
}

//==============================================================================
void FileManagerView::visibilityChanged()
{
    Logger::getInstance().info (std::string ("FileManagerView::visibilityChanged - isVisible: ")
                                + (isVisible() ? "true" : "false"));
    if (! isVisible())
        return;

    updateSignedInStatus();
    if (! initialLoadDone && rows->personalRootItem->getNumSubItems() == 0)
    {
        Logger::getInstance().info ("FileManagerView now visible, loading files...");
        initialLoadDone = true;
        reload (ScopeSet::storageRoots());
    }
    loadProjects();
}

void FileManagerView::applyThemeColours()
{
    const auto dark = darkMode;
    const auto pick = [dark] (juce::uint32 darkColour, juce::uint32 lightColour) { return juce::Colour (dark ? darkColour : lightColour); };
    roundedLookAndFeel.darkMode = dark;

    logoutButton.setColour (juce::TextButton::buttonColourId, pick (0xff3a4046, 0xfff2f2f2));
    logoutButton.setColour (juce::TextButton::buttonOnColourId, pick (0xff4a5158, 0xffe6e6e6));
    logoutButton.setColour (juce::TextButton::textColourOffId, pick (0xfff0f0f0, 0xff1f2a30));
    logoutButton.setColour (juce::TextButton::textColourOnId, pick (0xffffffff, 0xff1f2a30));
    statusLine.applyTheme (dark);
    loadingLabel.setColour (juce::Label::textColourId, pick (0xffd3d3d3, 0xff808080));
    fileTree.setColour (juce::TreeView::backgroundColourId, pick (0xff24282c, 0xffffffff));

    logoutButton.repaint();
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
        g.fillRect (0, statusLine.getTextBottom() + 4, getWidth(), 1);
    }
}

void FileManagerView::resized()
{
    auto area = getLocalBounds().reduced (10);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    statusLine.setBounds (area.removeFromTop (statusLine.getPreferredHeight()));
    area.removeFromTop (5);

    logoutButton.setBounds (area.removeFromBottom (30));
    area.removeFromBottom (5);

    fileTree.setBounds (area);
    loadingLabel.setBounds (area);
}
