// The editor's construction, its pages and its destruction. The host-window
// side is in LoginDialogJUCEPlugView.cpp, painting and layout in
// LoginDialogJUCELayout.cpp.

#include "LoginDialogJUCE.h"

#include "AccountView.h"
#include "BackendClient.h"
#include "FileManagerView.h"
#include "Logger.h"
#include "PageFrame.h"
#include "PluginSettings.h"
#include "PluginVersion.h"
#include "ProjectListView.h"
#include "ProcessSession.h"
#include "SessionRestore.h"
#include "ThemeState.h"
#include "UnixClock.h"
#include "ViewEmbedding.h"

namespace
{
const char* yesNo (bool value) noexcept { return value ? "yes" : "no"; }
} // namespace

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
    : sessionEnvironment (std::move (environment)),
      googleOAuth (sharedProviders.googleOAuth),
      githubOAuth (sharedProviders.githubOAuth),
      discordOAuth (sharedProviders.discordOAuth),
      microsoftOAuth (sharedProviders.microsoftOAuth),
      tokenStorage (sessionEnvironment.credentialStore)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto& log = Logger::getInstance();
    log.info ("LoginDialogJUCE constructor called (version " QM_PLUGIN_VERSION ")");
    isInitialised = true;

    const auto sessionRestored = restoreSession();

    // Before the options page has read the settings file (in the first editor
    // of a process) this is the default size; attached() applies the saved one.
    setSize (PluginSettings::windowWidth, PluginSettings::windowHeight);

    if (sessionRestored)
    {
        log.info ("User has valid Keychain session, skipping login screen");
        isLoggedIn = true;
    }
    else
    {
        log.info ("Login expired or not found, showing login screen");
    }

    useSharedOrFallbackProviders();
    startBackendClient();

    isDarkTheme = ThemeStateFile (sessionEnvironment.appDataFolder).readIsDark();

    buildThemeToggle();
    applyTheme();
    showSignInScreen (sessionRestored);
    wireSignInButtons();
    buildPages();

    log.info ("LoginDialogJUCE constructor finished - size: " + std::to_string (getWidth()) + "x"
              + std::to_string (getHeight()) + ", logged in: " + yesNo (sessionRestored)
              + ", pendingRefresh: " + yesNo (pendingRefresh));

    if (sessionRestored)
        postFirstMessage();
}

LoginDialogJUCE::~LoginDialogJUCE()
{
    JUCE_ASSERT_MESSAGE_THREAD

    Logger::getInstance().info ("LoginDialogJUCE destructor called");

    stopTimer();
    aliveFlag->store (false);
    stopNativeDragMonitor();

    // The tab component deletes the pages, the last tab first.
    fileManagerView = nullptr;
    projectListView = nullptr;
    accountView = nullptr;
    aboutView = nullptr;
    optionsView = nullptr;
    pageFrame.reset();

    signInScreen.detachLookAndFeel();
    themeToggleButton.setLookAndFeel (nullptr);

    // Still on the host's window when the host released without removed():
    // take the native window down before the members it paints go.
    hostEventLoopLink.reset();
    if (isOnDesktop())
        removeFromDesktop();
}

//==============================================================================
bool LoginDialogJUCE::restoreSession()
{
    const auto session = auth::restoreSession (getProcessSession(), *tokenStorage, auth::currentUnixSeconds);

    email = juce::String (session.email);
    provider = juce::String (session.provider);
    userId = juce::String (session.userId);
    accessToken = juce::String (session.accessToken);
    pendingRefresh = session.pendingRefresh;
    pendingRefreshProvider = session.pendingRefreshProvider;
    pendingRefreshToken = session.pendingRefreshToken;

    return session.restored;
}

void LoginDialogJUCE::useSharedOrFallbackProviders()
{
    SharedOAuthManagers providers { googleOAuth, githubOAuth, discordOAuth, microsoftOAuth };
    auth::createFallbackProviders (providers);

    googleOAuth = providers.googleOAuth;
    githubOAuth = providers.githubOAuth;
    discordOAuth = providers.discordOAuth;
    microsoftOAuth = providers.microsoftOAuth;
}

void LoginDialogJUCE::startBackendClient()
{
    backendClient = std::make_shared<BackendClient>();
    backendClient->warmUp();
    Logger::getInstance().info ("Backend API client initialized (warm-up ping sent)");
}

void LoginDialogJUCE::buildThemeToggle()
{
    themeToggleButton.setClickingTogglesState (true);
    themeToggleButton.setLookAndFeel (&toggleLookAndFeel);
    themeToggleButton.setButtonText ({});
    themeToggleButton.onClick = [this] { toggleTheme(); };
}

void LoginDialogJUCE::showSignInScreen (bool sessionRestored)
{
    // With a restored session only the toggle shows: the posted session start
    // decides what shows next.
    signInScreen.addTo (*this, sessionRestored);
    addAndMakeVisible (themeToggleButton);

    resetLoginUi();

    if (! sessionRestored)
        startTimer (1000);
}

void LoginDialogJUCE::buildPages()
{
    pageFrame = std::make_unique<PageFrame> (backendClient, isDarkTheme, sessionEnvironment.appDataFolder);
    fileManagerView = pageFrame->fileManagerView;
    projectListView = pageFrame->projectListView;
    accountView = pageFrame->accountView;
    aboutView = pageFrame->aboutView;
    optionsView = pageFrame->optionsView;

    fileManagerView->onLogout = [this] { performLogout(); };
    accountView->onLogout = [this] { performLogout(); };
    accountView->onAccountDeleted = [this] { performAccountDeletionCleanup(); };
    fileManagerView->onStorageQuotaChanged = [this] (double limitMB, double usedMB) { forwardStorageQuota (limitMB, usedMB); };

    // Shown once the backend has initialised the signed-in user.
    addChildComponent (pageFrame->tabs.get());
}

void LoginDialogJUCE::forwardStorageQuota (double limitMB, double usedMB)
{
    if (pageFrame != nullptr)
        pageFrame->forwardStorageQuota (limitMB, usedMB);
}

void LoginDialogJUCE::forwardProjectsToProjectList (const std::vector<backend::ProjectSummary>& projects)
{
    if (aliveFlag->load() && projectListView != nullptr)
        projectListView->setProjects (projects);
}

void LoginDialogJUCE::reloadFileViewProjects()
{
    if (fileManagerView == nullptr)
        return;

    fileManagerView->projectListSignature.clear();
    fileManagerView->loadProjects();
}

void LoginDialogJUCE::resetFileViewFolderStates()
{
    if (fileManagerView != nullptr)
        fileManagerView->resetFolderOpenStates();
}
