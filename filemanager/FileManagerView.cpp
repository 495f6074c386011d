/*
 * Builds the file page from collaborators that each take references to the ones made before them,
 * and routes most public calls through rootNamed to resolve a scope name before forwarding to the
 * command objects. A static list of live pages lets a page ask every other page to reload the
 * scopes it changed, through posts guarded by each page's alive flag. Signing a user in or out
 * first drops everything held for the previous user, then restarts listing. The destructor stops
 * periodic work and tears the collaborators down before the rows they point into.
 */
#include "FileManagerView.h"

#include "DragCache.h"
#include "FolderPrefsText.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "SasTokenManager.h"
#include "StorageUsageTracker.h"
#include "TempDragCleanup.h"

#include <algorithm>


// Each constructed page adds itself and each destructor removes it, so broadcastScopeChanged only
// ever walks pages not yet destroyed.
std::vector<FileManagerView*> FileManagerView::liveInstances;

namespace
{
juce::File prefsFileIn (const juce::File& appDataRoot)
{
    // An unset root (a default juce::File) yields a default juce::File, not a path under it.
    return appDataRoot == juce::File() ? juce::File() : appDataRoot.getChildFile (folderprefs::fileName);
}

juce::File defaultTransferFolder()
{
    const auto downloads = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Downloads");
    // Falls back to the documents folder when the home folder has no Downloads directory.
    return downloads.isDirectory() ? downloads : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
} // namespace

std::optional<ScopeKey> FileManagerView::rootNamed (const std::string& scope, const std::string& projectId)
{
    // An unknown name is logged, capped, and yields an empty optional, so each forwarding method
    // below does nothing for it.
    auto root = ScopeKey::fromWireName (scope, projectId);
    if (! root.has_value())
        Logger::getInstance().warn ("FileManagerView: no scope named " + capForLog (scope) + ", nothing done");
    return root;
}

// statusLine asks pageUser for its signed-in text and commandDispatcher writes into statusLine,
// both through references captured here, so those members must outlive any call of these lambdas.
FileManagerView::FileManagerView (PageServices pageServices, filemanager::PageEnvironment env)
    : environment (std::move (env)),
      services (std::move (pageServices)),
      statusLine ([&user = pageUser] { return user.signedInText(); }, environment.clock),
      commandDispatcher ([&status = statusLine] (const juce::String& text) { status.setStatusText (text); }),
      folderPreferences (prefsFileIn (environment.appDataRoot))
{
    // Built on the message thread with all four services present; the jassert checks this only in
    // debug builds.
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (services.dialogs != nullptr && services.backend != nullptr && services.grants != nullptr && services.usage != nullptr);

    Logger::getInstance().info ("FileManagerView constructor called");

    // Old files in the temporary drag folder are removed only when the environment enables it,
    // aged by the environment's clock.
    if (environment.autoCleanupEnabled)
        filemanager::TempDragCleanup::run (filemanager::TempDragCleanup::dragFolderIn (environment.tempRoot), environment.autoCleanupDays,
                              environment.clock());

    (environment.dragCache != nullptr ? *environment.dragCache : DragCache::getInstance()).evictIfNeeded();

    // installRowHandlers reads commands, so the collaborators must be composed first.
    composeCollaborators();
    installRowHandlers();
    Logger::getInstance().info ("FileManagerView: Backend API integration initialized");
    Logger::getInstance().info ("Backend URL: " + redactForLog (services.backend->getBaseUrl()));

    // Both transfer folders start at Downloads, or Documents without it, before
    // loadFolderPreferences reads the saved preferences.
    const auto transferFolder = defaultTransferFolder();
    folderPreferences.folders = { transferFolder, transferFolder, 0 };
    loadFolderPreferences();

    addAndMakeVisible (treeArea);
    logoutButton.onClick = [this] { handleLogoutButton(); };
    // The destructor detaches this look and feel from the button before the page's members go.
    logoutButton.setLookAndFeel (&roundedLookAndFeel);
    addAndMakeVisible (logoutButton);

    // resized gives the status line its preferred height, so a change in that height needs a full
    // relayout.
    statusLine.onHeightChanged = [this] { resized(); };
    addAndMakeVisible (statusLine);
    applyThemeColours();

    setSize (600, 500);
    // Every periodic step joins the one schedule before it starts: the status line's, the
    // commands', and the changed-row sweep that repaints rows whose mark has faded.
    statusLine.addStepsTo (schedule);
    commands->addStepsTo (schedule);
    schedule.add ("changed-row sweep", [&changed = changedItems] (juce::int64 now)
    {
        for (auto* row : changed.sweep (now))
            row->repaintItem();
    });
    schedule.start();

    // Registered only once the page is complete, so a broadcast from another page never reaches a
    // half-built one.
    liveInstances.push_back (this);

    Logger::getInstance().info ("FileManagerView constructor finished");
}

FileManagerView::~FileManagerView()
{
    // The schedule stops first so no step runs on parts being torn down; commands go next; then
    // the alive flag falls, which callbacks wrapped with it read.
    schedule.stop();
    commands.reset();   // cancels running downloads; running uploads finish without the page
    aliveFlag->store (false);

    // A page that holds nobody (after a logout or an account deletion) has
    // nothing to keep: writing now would bring back the folder a deletion
    // removed.
    if (pageUser.get() != nullptr)
        saveFolderPreferences();
    changedItems.clear();

    // Taken out of the live list so no later broadcast posts to this page.
    liveInstances.erase (std::remove (liveInstances.begin(), liveInstances.end(), this), liveInstances.end());

    // The highlight, port, project loader and loader hold pointers or references into the rows, so
    // they go before rows.reset deletes them.
    dropHighlight = {};
    port.reset();
    projectFolders.reset();
    loader.reset();
    rows.reset();   // takes the root row out of the tree and deletes every row
    // Detached so the button never keeps a pointer to a look and feel destroyed with the page.
    logoutButton.setLookAndFeel (nullptr);
}

void FileManagerView::composeCollaborators()
{
    // Order matters: the loader takes rows and listing, the project loader takes rows and loader,
    // the port takes all of them, and commands take the port.
    rows = std::make_unique<filemanager::ScopeRows> (*this);
    rows->attachTo (&getTree());
    listing = std::make_unique<listing::ScopeListing> (services.grants);
    loader = std::make_unique<filemanager::ScopeLoader> (filemanager::ScopeLoader::Collaborators { *this, *rows, *listing, pageUser, statusLine, treeArea,
                                                                 changedItems, dropHighlight, folderPreferences.states,
                                                                 aliveFlag });
    projectFolders = std::make_unique<filemanager::ProjectFolderLoader> (filemanager::FilesBackend (services.backend), *rows, projectListSignature,
                                                            pageUser, folderPreferences, dropHighlight, *loader);
    // Forwards the listed projects to the owner only when it has set onProjectsLoaded.
    projectFolders->onListed = [this] (const filemanager::ProjectFolderLoader::Projects& projects)
    {
        if (onProjectsLoaded)
            onProjectsLoaded (projects);
    };

    // A quota change repaints the tree before the owner hears of it.
    quota.onChanged = [this] (double limitMB, double usedMB)
    {
        getTree().repaint();
        if (onStorageQuotaChanged)
            onStorageQuotaChanged (limitMB, usedMB);
    };

    port = std::make_unique<filemanager::PagePortAdapter> (pageUser, statusLine, quota, *services.dialogs, environment.clock, *rows,
                                              folderPreferences, *loader, *projectFolders,
                                              [this] (const ScopeSet& changed) { broadcastScopeChanged (changed, this); });
    commands = std::make_unique<filemanager::PageCommands> (*port, services, environment.clipboard, dropGate, *loader, getTree());
    // The port gets the commands' links only now, since commands were built from the port.
    port->useLinks (commands->links());
}

void FileManagerView::installRowHandlers()
{
    commands->installHandlers (commandDispatcher);
    commandDispatcher.setHandler (filemanager::RowCommandId::uploadFiles, [this] (const filemanager::RowCommand& command)
    {
        showUploadFilesDialog (command.blobPath, command.scope);
    });
    // Sort modes as mapped here: 0 newest, 1 name ascending, 2 name descending.
    commandDispatcher.setHandler (filemanager::RowCommandId::sortNewest, [this] (const filemanager::RowCommand&) { setProjectSort (0); });
    commandDispatcher.setHandler (filemanager::RowCommandId::sortNameAscending, [this] (const filemanager::RowCommand&) { setProjectSort (1); });
    commandDispatcher.setHandler (filemanager::RowCommandId::sortNameDescending, [this] (const filemanager::RowCommand&) { setProjectSort (2); });
}

//==============================================================================
void FileManagerView::setSignedInUser (backend::UserRef user)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (user == nullptr)
        return forgetSignedInUser();

    // The page's one sign-in line, named for its door setOAuthCredentials
    // whether the user came as strings or made; the token stays out of the
    // log, the user's id and address are redacted.
    Logger::getInstance().info ("FileManagerView::setOAuthCredentials - provider: " + user->getProvider()
                                + ", uid: " + redactForLog (capForLog (user->getUserId()))
                                + ", email: " + redactForLog (capForLog (user->getEmail())));

    if (pageUser.set (user))
        forgetUserData();   // another user: nothing of the previous one may show

    // The listing learns the user before the loader marks the first listing started and every
    // scope is reloaded.
    listing->setUser (user);
    loader->firstListingStarted();
    reload (ScopeSet::everything());

    // The first upload into either storage root finds its grant in the cache.
    services.grants->preload (user, ScopeKey::personal(), GrantPermission::write);
    services.grants->preload (user, ScopeKey::shared(), GrantPermission::write);
}

void FileManagerView::setOAuthCredentials (const std::string& provider, const std::string& token,
                                           const std::string& uid, const std::string& mail)
{
    // The token refresh callback is wrapped with the page's alive flag, which the destructor
    // lowers; with no owner handler the request is answered at once with an empty value.
    JUCE_ASSERT_MESSAGE_THREAD

    setSignedInUser (pageUser.fromStrings (provider, token, uid, mail, ifAlive (aliveFlag, [this] (auto done)
    {
        if (onTokenRefreshRequested)
            onTokenRefreshRequested (std::move (done));
        else
            done ({});
    })));
}

void FileManagerView::forgetSignedInUser()
{
    JUCE_ASSERT_MESSAGE_THREAD

    pageUser.set (nullptr);
    forgetUserData();
}

void FileManagerView::forgetUserData()
{
    commands->forgetUser();
    projectFolders->forget();
    listing->clear();   // the user, grants, listing clients, prefixes, known files, listings in flight
    loader->forget();   // and the rows of their listings still being built; the first listing is to come
    // The highlight and changed-row set hold raw row pointers, so they are emptied before
    // rows->clearAll.
    dropHighlight.clear();
    changedItems.clear();
    rows->clearAll();
    projectListSignature.clear();
    // Nothing is listing for anyone now, so the loading view and the progress display are both
    // turned off.
    treeArea.showLoading (false);
    hideProgress();
    quota.forget();
}

void FileManagerView::handleLogoutButton()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("Logout button clicked");

    // Saved while the user is still set: once pageUser is null the destructor no longer saves.
    saveFolderPreferences();
    forgetSignedInUser();

    // Only an existing login state file is deleted, and the deletion is logged.
    if (environment.loginStateFile.existsAsFile())
    {
        environment.loginStateFile.deleteFile();
        Logger::getInstance().info ("Login state file deleted");
    }

    // The owner hears of the logout last, after the page already holds nobody.
    if (onLogout)
        onLogout();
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
    // The theme colours are applied to the children before the page itself repaints.
    applyThemeColours();
    repaint();
}

void FileManagerView::setStorageQuota (double newLimitMB, double newUsedMB)
{
    JUCE_ASSERT_MESSAGE_THREAD

    quota.set (newLimitMB, newUsedMB);
}

void FileManagerView::clearSasCache()
{
    services.grants->clearAll();
}

void FileManagerView::refreshTreeLayout()
{
    // Telling the root row the tree changed makes the tree view lay its rows out again; without a
    // root there is nothing to do.
    if (auto* root = getTree().getRootItem())
        root->treeHasChanged();
}

//==============================================================================
void FileManagerView::reload (const ScopeSet& roots)
{
    // Every reload goes through the port built in composeCollaborators.
    JUCE_ASSERT_MESSAGE_THREAD
    port->reload (roots);
}

void FileManagerView::populateFileTreeFromAzure (const juce::String& scope)
{
    Logger::getInstance().info ("FileManagerView::populateFileTreeFromAzure called (scope: "
                                + redactForLog (capForLog (scope.toStdString())) + ")");

    // Only the storage roots: a project is listed through its id.
    auto roots = ScopeSet::named (scope.toStdString(), {}).roots;
    reload ({ roots, false });
}

void FileManagerView::broadcastScopeChanged (const ScopeSet& changed, FileManagerView* sender)
{
    // Message thread only, since liveInstances has no lock; each other page reloads the changed
    // scopes later, through a post guarded by its own alive flag.
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* page : liveInstances)
        if (page != sender)
            postIfAlive (page->aliveFlag, [page, changed] { page->reload (changed); });
}

void FileManagerView::broadcastScopeChanged (const std::string& scope, const std::string& projectId,
                                             FileManagerView* sender)
{
    // The name-based overload builds the ScopeSet for one scope and project and broadcasts it the
    // same way.
    broadcastScopeChanged (ScopeSet::named (scope, projectId), sender);
}

//==============================================================================
void FileManagerView::resetFolderOpenStates()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("resetFolderOpenStates called \xe2\x80\x94 clearing saved state and refreshing tree");
    // Saved open states and the project list signature are dropped before a reload of everything.
    folderPreferences.states.clear();
    projectListSignature.clear();
    reload (ScopeSet::everything());
}

void FileManagerView::setProjectSort (int mode)
{
    JUCE_ASSERT_MESSAGE_THREAD

    folderPreferences.folders.projectSortMode = mode;
    // The new mode is saved at once, and the stored project list signature is cleared before
    // projects are listed again under it.
    saveFolderPreferences();
    projectListSignature.clear();
    loadProjects();
}

void FileManagerView::saveFolderPreferences()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (rows != nullptr)
        folderPreferences.save (*rows);
}

//==============================================================================
//==============================================================================
void FileManagerView::createFolder (const juce::String& folderName, const juce::String& parentPath,
                                    const std::string& scope, const std::string& projectId)
{
    // An unresolved scope has already been logged by rootNamed, and the call is dropped.
    if (const auto root = rootNamed (scope, projectId))
        commands->folders().createFolder (folderName, parentPath, *root);
}

void FileManagerView::showCreateSubfolderDialog (const juce::String& parentFolderPath, const std::string& scope,
                                                 const std::string& projectId)
{
    if (const auto root = rootNamed (scope, projectId))
        commands->folders().showCreateSubfolderDialog (parentFolderPath, *root);
}

void FileManagerView::moveItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                                const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    // Both scopes must resolve, each with the same project id; if either fails, nothing is moved.
    if (const auto from = rootNamed (scope, projectId), to = rootNamed (destScope, projectId); from && to)
        commands->mover().moveItem (sourcePath, isFolder, destinationFolder, *from, *to);
}

void FileManagerView::copyItem (const juce::String& sourcePath, bool isFolder, const juce::String& destinationFolder,
                                const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    if (const auto from = rootNamed (scope, projectId), to = rootNamed (destScope, projectId); from && to)
        commands->mover().copyItem (sourcePath, isFolder, destinationFolder, *from, *to);
}

void FileManagerView::batchMoveItems (const juce::var& items, const juce::String& destinationFolder,
                                      const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    if (const auto from = rootNamed (scope, projectId), to = rootNamed (destScope, projectId); from && to)
        commands->mover().batchMoveItems (items, destinationFolder, *from, *to);
}

void FileManagerView::batchCopyItems (const juce::var& items, const juce::String& destinationFolder,
                                      const std::string& scope, const std::string& destScope, const std::string& projectId)
{
    if (const auto from = rootNamed (scope, projectId), to = rootNamed (destScope, projectId); from && to)
        commands->mover().batchCopyItems (items, destinationFolder, *from, *to);
}

void FileManagerView::refreshAfterMoveOrCopy (const std::string& scope, const std::string& destScope,
                                              const std::string& projectId, bool)
{
    if (const auto from = rootNamed (scope, projectId), to = rootNamed (destScope, projectId); from && to)
        commands->mover().refreshAfterMoveOrCopy (*from, *to);
}

bool FileManagerView::checkSharedFolderForChanges()
{
    return loader->checkShared();
}

void FileManagerView::confirmDeleteItem (const juce::String& blobPath, bool isFolder, const juce::String& name,
                                         const std::string& scope, const std::string& projectId, int childRows)
{
    if (const auto root = rootNamed (scope, projectId))
        commands->items().deletion.confirmDeleteItem ({ blobPath, isFolder, name, *root, childRows });
}

void FileManagerView::showRenameDialog (const juce::String& blobPath, bool isFolder, const juce::String& name,
                                        const std::string& scope, const std::string& projectId)
{
    if (const auto root = rootNamed (scope, projectId))
        commands->items().rename.showRenameDialog ({ blobPath, isFolder, name, *root });
}

void FileManagerView::performRename (const juce::String& blobPath, bool isFolder, const juce::String& oldName,
                                     const juce::String& newName, const std::string& scope, const std::string& projectId)
{
    // The rename runs as the user signed in at the moment of the call, passed explicitly.
    if (const auto root = rootNamed (scope, projectId))
        commands->items().rename.performRename (pageUser.get(), { blobPath, isFolder, oldName, *root }, newName);
}

void FileManagerView::showDownloadDialog (const juce::String& blobPath, const juce::String& name,
                                          const std::string& scope, const std::string& projectId)
{
    if (const auto root = rootNamed (scope, projectId))
        commands->items().download.showDownloadDialog ({ blobPath, false, name, *root });
}

//==============================================================================
//==============================================================================
void FileManagerView::filesDropped (const juce::StringArray& files, int, int)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setDropHighlightItem (nullptr);
    if (! dropGate.takes (files))
        return;

    UploadPipeline::Target target;
    // The target is the row under the mouse: a folder row gives its scope and blob path, another
    // row only its scope, and no row leaves the default target.
    if (auto* row = treeArea.dropRowAt (environment.mousePosition()))
        target = { scopeOf (row), row->isFolder ? row->blobPath : juce::String() };

    commands->uploads().filesDropped (files, target);
}

void FileManagerView::handleDroppedFile (const std::string& localPath, const std::string& relativeBlobPath,
                                         const juce::String& displayName, const std::string& scope,
                                         const std::string& projectId, std::shared_ptr<BatchUploadTracker> tracker)
{
    if (const auto root = rootNamed (scope, projectId))
        commands->uploads().handleDroppedFile (localPath, relativeBlobPath, displayName, *root, std::move (tracker));
}

void FileManagerView::showUploadFilesDialog (const juce::String& folderPath, const std::string& scope,
                                             const std::string& projectId)
{
    if (const auto root = rootNamed (scope, projectId))
        showUploadFilesDialog (folderPath, *root);
}

void FileManagerView::showUploadFilesDialog (const juce::String& folderPath, const ScopeKey& scope)
{
    // The files chosen are the user's of this moment, whoever is signed in
    // when the chooser is answered.
    getDialogs().chooseFilesToOpen ("Select files to upload", folderPreferences.folders.lastUploadDirectory,
                                    ifAlive (aliveFlag, [this, user = pageUser.get(), folderPath, scope]
                                                        (const juce::Array<juce::File>& chosen)
    {
        // The chooser can answer after the page is gone, so the callback is wrapped with the
        // page's alive flag.
        commands->uploads().filesChosen (user, chosen, { scope, folderPath });
    }));
}

//==============================================================================
void FileManagerView::visibilityChanged()
{
    Logger::getInstance().info (std::string ("FileManagerView::visibilityChanged - isVisible: ")
                                + (isVisible() ? "true" : "false"));
    // Hiding the page only logs.
    if (! isVisible())
        return;

    updateSignedInStatus();
    // Only a page still awaiting its first listing loads the storage roots here; projects are
    // listed on every show.
    if (loader->awaitsFirstListing())
    {
        Logger::getInstance().info ("FileManagerView now visible, loading files...");
        loader->firstListingStarted();
        reload (ScopeSet::storageRoots());
    }
    loadProjects();
}

void FileManagerView::applyThemeColours()
{
    const auto dark = darkMode;
    const auto pick = [dark] (juce::uint32 darkColour, juce::uint32 lightColour) { return juce::Colour (dark ? darkColour : lightColour); };
    // The look and feel's outline colour follows the page's theme.
    roundedLookAndFeel.darkMode = dark;

    logoutButton.setColour (juce::TextButton::buttonColourId, pick (0xff3a4046, 0xfff2f2f2));
    logoutButton.setColour (juce::TextButton::buttonOnColourId, pick (0xff4a5158, 0xffe6e6e6));
    logoutButton.setColour (juce::TextButton::textColourOffId, pick (0xfff0f0f0, 0xff1f2a30));
    logoutButton.setColour (juce::TextButton::textColourOnId, pick (0xffffffff, 0xff1f2a30));
    // The status line and tree area take the theme themselves.
    statusLine.applyTheme (dark);
    treeArea.applyTheme (dark);

    logoutButton.repaint();
    repaint();
}

void FileManagerView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (darkMode ? 0xff202428 : 0xfff5f5f5));
    g.setColour (juce::Colour (darkMode ? 0xff1a1e22 : 0xfff0f0f0));
    g.drawRect (getLocalBounds(), 1);

    // Only the dark theme draws a one-pixel rule 4 pixels below the status text.
    if (darkMode)
    {
        g.setColour (juce::Colour (0xff22262a));
        g.fillRect (0, statusLine.getTextBottom() + 4, getWidth(), 1);
    }
}

void FileManagerView::resized()
{
    // A 10-pixel margin, with sizes clamped so a very small page never gets a negative area.
    auto area = getLocalBounds().reduced (10);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

    // The status line takes its preferred height at the top, the button 30 at the bottom, each
    // with a 5-pixel gap, and the tree the rest: on a 600 x 500 page with a status height h, the
    // tree is 580 wide and 440 - h high.
    statusLine.setBounds (area.removeFromTop (statusLine.getPreferredHeight()));
    area.removeFromTop (5);

    logoutButton.setBounds (area.removeFromBottom (30));
    area.removeFromBottom (5);

    treeArea.setBounds (area);
}
