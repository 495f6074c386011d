// The editor as the composition root: what it builds and owns, in the order
// its constructor builds it, and what the session's controller has it do to
// the sign-in screen and the pages. The host-window side (the view, sizing,
// painting and the drop target) is in LoginDialogJUCEPlugView.cpp.

#include "LoginDialogJUCE.h"

#include "AboutView.h"
#include "AccountView.h"
#include "BackendClient.h"
#include "DragCache.h"
#include "EditorDragOut.h"
#include "FileManagerView.h"
#include "LocalAccountData.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "OpeningRestore.h"
#include "OptionsView.h"
#include "PageFrame.h"
#include "PluginSettings.h"
#include "PluginVersion.h"
#include "ProjectListView.h"
#include "SessionBackend.h"
#include "ThemeColours.h"
#include "ThemeState.h"
#include "UserRequests.h"
#include "VersionCompare.h"
#include "ViewEmbedding.h"

LoginDialogJUCE* LoginDialogJUCE::getOrCreate (const SharedOAuthManagers& sharedProviders)
{
    Logger::getInstance().info ("getOrCreate: creating new LoginDialogJUCE (multi-instance mode)");
    return new LoginDialogJUCE (sharedProviders);
}

LoginDialogJUCE::LoginDialogJUCE (const SharedOAuthManagers& sharedProviders)
    : LoginDialogJUCE (sharedProviders, SessionEnvironment::forThisUser())
{
}

LoginDialogJUCE::LoginDialogJUCE (const SharedOAuthManagers& sharedProviders, SessionEnvironment environment)
    : sessionEnvironment (std::move (environment))
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info ("LoginDialogJUCE constructor called (version " QM_PLUGIN_VERSION ")");
    isInitialised = true;

    if (sessionEnvironment.clock == nullptr)
        sessionEnvironment.clock = SessionClock::messageLoop();

    // Started now: the process session answers at once, the credential
    // store later, on a thread of the module (the session is opening until then).
    auto restore = restoreSession();

    // The saved size as the file holds it now: another host process may
    // have saved one since this process last read it. This one read is
    // what the pages are built on too.
    const auto settingsRead = loadPluginSettings (sessionEnvironment.appDataFolder);
    setSize (PluginSettings::windowWidth, PluginSettings::windowHeight);

    auto providers = sharedProviders;
    useSharedOrFallbackProviders (providers);
    startBackendClient();

    const auto restored = restore->getAnswer();
    session = std::make_unique<SessionController> (sessionEnvironment, providers, SessionBackend::over (backendClient),
                                                   static_cast<SessionView&> (*this), std::move (restore));

    isDarkTheme = ThemeStateFile (sessionEnvironment.appDataFolder).readIsDark();

    buildThemeToggle();
    showSignInScreen();
    applyTheme();
    buildPages (settingsRead);
    dragOut = std::make_unique<dragout::EditorDragOut> (
        *this, aliveFlag, sessionEnvironment.dragCache(), pageServices.grants,
        dragout::EditorDragOut::Page {
            [this] (const juce::String& text) { if (fileManagerView() != nullptr) fileManagerView()->setStatusText (text); },
            [this] { if (fileManagerView() != nullptr) fileManagerView()->clearDropHighlight(); } });

    log.info ("LoginDialogJUCE constructor finished - size: " + std::to_string (getWidth()) + "x"
              + std::to_string (getHeight())
              + (restored.has_value() ? std::string (", logged in: ") + yesNo (restored->restored)
                                            + ", pendingRefresh: " + yesNo (restored->pendingRefresh)
                                      : std::string (", logged in: not yet known (reading the stored sign-in)")));

    // The first display once the restore has answered; with a restored
    // session, the one posted message that refreshes the token or starts
    // the session.
    session->start();
}

LoginDialogJUCE::~LoginDialogJUCE()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("LoginDialogJUCE destructor called");

    stopTimer();
    aliveFlag->store (false);

    // No box of this editor may stay: a modal one would swallow the clicks
    // of the next editor the host opens. Their callbacks never run.
    if (pageServices.dialogs != nullptr)
        pageServices.dialogs->closeAll();

    // Nothing the session started reaches the editor from here on.
    session.reset();
    stopNativeDragMonitor();

    // The tab component deletes the pages, the last tab first.
    pageFrame.reset();

    themeToggleButton.setLookAndFeel (nullptr);

    // Still on the host's window when the host released without removed():
    // take the native window down before the members it paints go.
    hostEventLoopLink.reset();
    if (isOnDesktop())
        removeFromDesktop();
}

//==============================================================================
std::unique_ptr<OpeningRestore> LoginDialogJUCE::restoreSession()
{
    return SessionController::beginRestore (sessionEnvironment);
}

void LoginDialogJUCE::useSharedOrFallbackProviders (SharedOAuthManagers& providers)
{
    auth::createFallbackProviders (providers);
}

void LoginDialogJUCE::startBackendClient()
{
    backendClient = std::make_shared<BackendClient>();
    backendClient->warmUp();
    Logger::getInstance().info ("Backend API client initialized (warm-up ping sent)");

    // One client, one grant cache, one usage tracker and one dialog service
    // for the editor and every page. Tests hand in dialogs they answer.
    pageServices = PageServices::over (backendClient);
    if (sessionEnvironment.dialogs != nullptr)
        pageServices.dialogs = sessionEnvironment.dialogs;
    sessionEnvironment.dialogs = pageServices.dialogs;
}

void LoginDialogJUCE::buildThemeToggle()
{
    themeToggleButton.setClickingTogglesState (true);
    themeToggleButton.setLookAndFeel (&toggleLookAndFeel);
    themeToggleButton.setButtonText ({});
    themeToggleButton.onClick = [this] { toggleTheme(); };
}

void LoginDialogJUCE::showSignInScreen()
{
    signInScreen.onProviderClicked = [this] (OAuthProvider provider) { onSignInClicked (provider); };
    signInScreen.onTryAgain = [this] { resetLoginUi(); };
    signInScreen.onAppleClicked = [this]
    {
        pageServices.dialogs->showMessage (ui::DialogService::Icon::info, "Sign in with Apple",
                                           "Apple sign-in is coming soon.");
    };

    // What shows first is the session's to say (start()).
    addChildComponent (signInScreen);
    addAndMakeVisible (themeToggleButton);
}

FileManagerView* LoginDialogJUCE::fileManagerView() const noexcept
{
    return pageFrame != nullptr ? pageFrame->getFileManagerView() : nullptr;
}

ProjectListView* LoginDialogJUCE::projectListView() const noexcept
{
    return pageFrame != nullptr ? pageFrame->getProjectListView() : nullptr;
}

AccountView* LoginDialogJUCE::accountView() const noexcept
{
    return pageFrame != nullptr ? pageFrame->getAccountView() : nullptr;
}

AboutView* LoginDialogJUCE::aboutView() const noexcept
{
    return pageFrame != nullptr ? pageFrame->getAboutView() : nullptr;
}

OptionsView* LoginDialogJUCE::optionsView() const noexcept
{
    return pageFrame != nullptr ? pageFrame->getOptionsView() : nullptr;
}

void LoginDialogJUCE::buildPages (PluginSettingsRead settingsRead)
{
    // The Files page takes drops only for the user the session has signed in.
    pageFrame = std::make_unique<PageFrame> (pageServices, isDarkTheme, sessionEnvironment.appDataFolder, settingsRead,
                                             sessionEnvironment.dragCache(), [this]
    {
        return session != nullptr && session->takesDrops() ? session->getUser() : nullptr;
    });
    fileManagerView()->onLogout = [this] { performLogout(); };
    accountView()->onLogout = [this] { performLogout(); };
    accountView()->onAccountDeleted = [this] { performAccountDeletionCleanup(); };

    // The deletion's answer may come after this editor closed (the host may
    // close it at any time), or after its user signed out: what is left of
    // the deleted user still goes. The copy holds nothing of this editor: not
    // even its dialogs.
    auto processWide = sessionEnvironment;
    processWide.dialogs = nullptr;
    accountView()->onAccountDeletedAfterClose = [processWide] (const backend::UserRef& deleted)
    {
        if (deleted != nullptr)
            removeLocalAccountData (processWide, *deleted, false);
    };
    fileManagerView()->onStorageQuotaChanged = [this] (double limitMB, double usedMB) { forwardStorageQuota (limitMB, usedMB); };

    // Shown once the backend has initialised the signed-in user.
    addChildComponent (pageFrame->tabs.get());
}

//==============================================================================
void LoginDialogJUCE::applyTheme()
{
    JUCE_ASSERT_MESSAGE_THREAD

    roundedLookAndFeel.darkMode = isDarkTheme;
    toggleLookAndFeel.darkMode = isDarkTheme;

    signInScreen.applyTheme (isDarkTheme);
    applyThemeToggleColours (themeToggleButton, isDarkTheme);

    // The toggle draws the moon while on (dark) and the sun while off.
    themeToggleButton.setToggleState (isDarkTheme, juce::dontSendNotification);
    themeToggleButton.repaint();

    repaint();
}

void LoginDialogJUCE::toggleTheme()
{
    JUCE_ASSERT_MESSAGE_THREAD

    isDarkTheme = ! isDarkTheme;

    // A failed write only loses the choice for the next editor.
    ThemeStateFile (sessionEnvironment.appDataFolder).write (isDarkTheme);

    applyTheme();

    if (pageFrame != nullptr)
        pageFrame->applyTheme (isDarkTheme);
}

//==============================================================================
void LoginDialogJUCE::onSignInClicked (OAuthProvider provider) { session->onSignInClicked (provider); }
void LoginDialogJUCE::resetLoginUi()                           { session->resetLoginUi(); }
void LoginDialogJUCE::performLogout()                          { session->performLogout(); }
void LoginDialogJUCE::performAccountDeletionCleanup()          { session->performAccountDeletionCleanup(); }
void LoginDialogJUCE::timerCallback()                          { session->timerCallback(); }

void LoginDialogJUCE::refreshTokenForFileView (std::function<void (const std::string&)> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    session->refreshTokenForFileView (std::move (callback));
}

void LoginDialogJUCE::setRefreshRetryDelayForTesting (int firstDelayMs)
{
    session->setRefreshRetryDelayForTesting (firstDelayMs);
}

bool LoginDialogJUCE::isLoggedIn() const noexcept
{
    return session != nullptr && session->isLoggedIn();
}

SessionState LoginDialogJUCE::getSessionState() const noexcept
{
    return session != nullptr ? session->getState() : SessionState::signedOut;
}

//==============================================================================
// SessionView

void LoginDialogJUCE::showSignInDisplay (const SignInDisplay& display)
{
    signInScreen.show (display);

    // Between the sign-in screen and the tabs the whole layout changes.
    if (isLoggedIn() != laidOutLoggedIn)
        resized();
}

void LoginDialogJUCE::setTicking (bool on)
{
    if (on)
        startTimer (1000);
    else
        stopTimer();
}

void LoginDialogJUCE::wireViewsAfterLogin (const backend::UserRef& user)
{
    if (fileManagerView() == nullptr)
        return;

    // Not an ifAlive: a request made after the editor went is still answered, with no token.
    fileManagerView()->onTokenRefreshRequested = [this, alive = aliveFlag] (std::function<void (const std::string&)> done)
    {
        if (alive->load())
            refreshTokenForFileView (std::move (done));
        else
            done ({});
    };

    if (projectListView() != nullptr)
    {
        projectListView()->setSignedInUser (user);
        projectListView()->onProjectsChanged = [this] { reloadFileViewProjects(); };
        fileManagerView()->onProjectsLoaded = ifAlive (aliveFlag, [this, user] (const std::vector<backend::ProjectSummary>& projects)
        {
            forwardProjectsToProjectList (user, projects);
        });
    }

    // The Files page gets the user, and starts listing for them, only once
    // the version and verification gates have let the session through
    // (switchToFileManagerView).
}

void LoginDialogJUCE::switchToFileManagerView (const backend::UserRef& user, const backend::InitializeResponse& response,
                                               const std::string& latestPluginVersion)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto limitMB = response.quota.has_value() ? response.quota->total : 200.0;
    const auto usedMB = response.quota.has_value() ? response.quota->used : 0.0;

    if (fileManagerView() != nullptr)
    {
        fileManagerView()->setSignedInUser (user);
        fileManagerView()->setStorageQuota (limitMB, usedMB);
        fileManagerView()->updateSignedInStatus();
        fileManagerView()->populateFileTreeFromAzure ("both");
        fileManagerView()->loadProjects();
    }

    if (aboutView() != nullptr && ! latestPluginVersion.empty() && version::isVersionBelow (QM_PLUGIN_VERSION, latestPluginVersion))
        aboutView()->setUpdateAvailable (latestPluginVersion);

    if (projectListView() != nullptr)
    {
        projectListView()->setStorageUsage (limitMB, usedMB);
        prefetchInvitations (user);
    }

    if (accountView() != nullptr)
    {
        accountView()->setSignedInUser (user);
        accountView()->setUserInfo (user->getEmail(), user->getProvider(), user->getUserId());
        accountView()->setStorageUsage (usedMB, limitMB);
        accountView()->setPlanInfo (response.tier, response.projectCount, response.pendingInvitations);
        accountView()->setStorageRegion (response.storageRegion);
    }

    if (optionsView() != nullptr)
    {
        optionsView()->onLayoutChanged = [this] { applySavedWindowSize(); };
        optionsView()->onResetToDefault = [this] { resetFileViewFolderStates(); };
    }

    if (pageFrame != nullptr)
    {
        pageFrame->tabs->setVisible (true);
        const auto width = PluginSettings::windowWidth;
        const auto height = PluginSettings::windowHeight;
        setBoundsFromHostSize (width, height);
        if (askHostToResize (width, height))
            Logger::getInstance().info ("Notified host of resize to " + std::to_string (width) + "x" + std::to_string (height));
    }

    Logger::getInstance().info ("Switched to file manager view");
}

void LoginDialogJUCE::hidePages()
{
    if (pageFrame != nullptr)
        pageFrame->tabs->setVisible (false);
}

void LoginDialogJUCE::forgetUserLocalState (bool accountDeleted)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Every logout and the account deletion come through here, before the
    // session forgets its user: whatever the previous user left in this
    // editor goes now.

    // Their boxes first: a sign-out that needs no click (a refresh refused
    // for good, an account deletion) would leave them over the sign-in
    // screen, showing their files and their projects' member addresses, with
    // answers that still act. Every box of the editor and its pages goes
    // through the one dialog service; none of their callbacks runs.
    if (pageServices.dialogs != nullptr)
        pageServices.dialogs->closeAll();

    if (fileManagerView() != nullptr)
    {
        // The open folders are kept while the rows are still the user's, as
        // the page's own Logout button keeps them. A page that holds nobody
        // has nothing to keep, and nothing of a deleted account is written
        // back (its folder may just have been removed).
        if (! accountDeleted && fileManagerView()->getSignedInUser() != nullptr)
            fileManagerView()->saveFolderPreferences();

        fileManagerView()->clearSasCache();
        fileManagerView()->forgetSignedInUser();
    }

    if (projectListView() != nullptr)
        projectListView()->forgetSignedInUser();

    if (accountView() != nullptr)
        accountView()->forgetSignedInUser();
}

void LoginDialogJUCE::stopUserTransfers()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A drag's fetch still running would write the previous user's file and a
    // new manifest into the cache, after a deletion into the folder just
    // removed.
    if (dragOut != nullptr)
        dragOut->stopFetches();
}

//==============================================================================
void LoginDialogJUCE::prefetchInvitations (const backend::UserRef& user)
{
    // Handed on only while the Projects page still shows the user they were
    // asked for: a late answer for a user who signed out is never the next
    // user's.
    auto onListed = [alive = aliveFlag, projects = projectListView(), user] (const std::vector<backend::InvitationSummary>& invitations)
    {
        postIfAlive (alive, [projects, user, invitations]
        {
            if (backend::isSignedIn (user) && projects->getSignedInUser() == user)
                projects->setInvitations (invitations);
        });
    };

    backend::sendAs (user,
                     [client = backendClient, onListed] (const std::string& provider, const std::string& token,
                                                         backend::ErrorHandler onError)
                     {
                         client->listInvitations (provider, token, onListed, std::move (onError));
                     },
                     [] (const backend::ErrorResponse& error)
                     {
                         Logger::getInstance().error ("Pre-fetch invitations failed: " + capForLog (error.message));
                     });
}

void LoginDialogJUCE::forwardStorageQuota (double limitMB, double usedMB)
{
    if (pageFrame != nullptr)
        pageFrame->forwardStorageQuota (limitMB, usedMB);
}

void LoginDialogJUCE::forwardProjectsToProjectList (const backend::UserRef& user,
                                                    const std::vector<backend::ProjectSummary>& projects)
{
    if (projectListView() != nullptr && backend::isSignedIn (user) && projectListView()->getSignedInUser() == user)
        projectListView()->setProjects (projects);
}

void LoginDialogJUCE::reloadFileViewProjects()
{
    if (fileManagerView() == nullptr)
        return;

    fileManagerView()->projectListSignature.clear();
    fileManagerView()->loadProjects();
}

void LoginDialogJUCE::resetFileViewFolderStates()
{
    if (fileManagerView() != nullptr)
        fileManagerView()->resetFolderOpenStates();
}
