// The editor's construction, its pages and its destruction. The host-window
// side is in LoginDialogJUCEPlugView.cpp, painting and layout in
// LoginDialogJUCELayout.cpp.

#include "LoginDialogJUCE.h"

#include "AboutView.h"
#include "AccountView.h"
#include "BackendClient.h"
#include "FileManagerView.h"
#include "Logger.h"
#include "OptionsView.h"
#include "PluginSettings.h"
#include "ProcessSession.h"
#include "ProjectListView.h"
#include "ProviderIconData.h"
#include "SessionRestore.h"
#include "ThemeColours.h"
#include "ThemeState.h"
#include "UnixClock.h"
#include "ViewEmbedding.h"

#ifndef QM_PLUGIN_VERSION
 #error "QM_PLUGIN_VERSION must be defined by the build"
#endif

namespace
{
constexpr int tabBarDepth = 30;
constexpr int iconSize = 18;

// The Microsoft images are a mark followed by the word; the buttons show the mark.
constexpr int microsoftMarkSize = 41;

const char* yesNo (bool value) noexcept { return value ? "yes" : "no"; }
} // namespace

LoginDialogJUCE* LoginDialogJUCE::getOrCreate (const SharedOAuthManagers& sharedProviders)
{
    Logger::getInstance().info ("getOrCreate: creating new LoginDialogJUCE (multi-instance mode)");
    return new LoginDialogJUCE (sharedProviders);
}

LoginDialogJUCE::LoginDialogJUCE (const SharedOAuthManagers& sharedProviders)
    : googleOAuth (sharedProviders.googleOAuth),
      githubOAuth (sharedProviders.githubOAuth),
      discordOAuth (sharedProviders.discordOAuth),
      microsoftOAuth (sharedProviders.microsoftOAuth)
{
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

    isDarkTheme = ThemeStateFile().readIsDark();

    buildSignInWidgets();
    applyTheme();
    loadProviderIcons();
    showSignInScreen (sessionRestored);
    buildPages();

    log.info ("LoginDialogJUCE constructor finished - size: " + std::to_string (getWidth()) + "x"
              + std::to_string (getHeight()) + ", logged in: " + yesNo (sessionRestored)
              + ", pendingRefresh: " + yesNo (pendingRefresh));
}

LoginDialogJUCE::~LoginDialogJUCE()
{
    Logger::getInstance().info ("LoginDialogJUCE destructor called");

    stopTimer();
    aliveFlag->store (false);

    // The tab component deletes the pages, the last tab first.
    tabs.reset();
    fileManagerView = nullptr;
    projectListView = nullptr;
    accountView = nullptr;
    aboutView = nullptr;
    optionsView = nullptr;

    // The look-and-feels are members declared after the widgets, so they go
    // first: no widget may still point at one then.
    appleSignInButton.setLookAndFeel (nullptr);
    tryAgainButton.setLookAndFeel (nullptr);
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
    const auto session = auth::restoreSession (getProcessSession(), tokenStorage, auth::currentUnixSeconds);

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

void LoginDialogJUCE::buildSignInWidgets()
{
    titleLabel.setText ("Quillmere", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (juce::Font (24.0f, juce::Font::bold));

    subtitleLabel.setText ("Sign in to access your files", juce::dontSendNotification);
    subtitleLabel.setJustificationType (juce::Justification::centred);

    appleSignInButton.setButtonText ("Sign in with Apple");
    appleSignInButton.setLookAndFeel (&roundedLookAndFeel);

    discordLoginButton.text = "Sign in with Discord";
    githubLoginButton.text = "Sign in with GitHub";
    googleLoginButton.text = "Sign in with Google";
    microsoftLoginButton.text = "Sign in with Microsoft";

    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF8B0000));
    statusLabel.setVisible (false);

    tipsLabel.setJustificationType (juce::Justification::centred);
    tipsLabel.setFont (juce::Font (13.5f));
    tipsLabel.setVisible (false);
    tipIndex = 0;

    tryAgainButton.setButtonText ("Try again");
    tryAgainButton.setLookAndFeel (&roundedLookAndFeel);
    tryAgainButton.setVisible (false);

    themeToggleButton.setClickingTogglesState (true);
    themeToggleButton.setLookAndFeel (&toggleLookAndFeel);
    themeToggleButton.setButtonText ({});
    themeToggleButton.onClick = [this] { toggleTheme(); };
}

void LoginDialogJUCE::loadProviderIcons()
{
    for (size_t i = 0; i < providerIcons.size(); ++i)
        providerIcons[i] = juce::ImageFileFormat::loadFrom (providerIconPngs[i].data, providerIconPngs[i].size);

    for (const auto index : { ProviderIcon::microsoftLight, ProviderIcon::microsoftDark })
    {
        auto& image = providerIcons[static_cast<size_t> (index)];
        if (image.isValid())
            image = image.getClippedImage ({ 0, 0, microsoftMarkSize, microsoftMarkSize });
    }

    applyProviderIcons();
}

void LoginDialogJUCE::applyProviderIcons()
{
    const auto setIcon = [] (IconTextButton& button, const juce::Image& image)
    {
        if (! image.isValid())
            return;

        button.icon = image.rescaled (iconSize, iconSize, juce::Graphics::highResamplingQuality);
        button.repaint();
    };

    const auto pick = [this] (ProviderIcon light, ProviderIcon dark) -> const juce::Image&
    {
        return providerIcons[static_cast<size_t> (isDarkTheme ? dark : light)];
    };

    setIcon (discordLoginButton, pick (ProviderIcon::discordLight, ProviderIcon::discordDark));
    setIcon (githubLoginButton, pick (ProviderIcon::githubLight, ProviderIcon::githubDark));
    setIcon (googleLoginButton, pick (ProviderIcon::google, ProviderIcon::google));
    setIcon (microsoftLoginButton, pick (ProviderIcon::microsoftLight, ProviderIcon::microsoftDark));
}

void LoginDialogJUCE::showSignInScreen (bool sessionRestored)
{
    if (sessionRestored)
    {
        // Only the toggle: the posted session start decides what shows next.
        for (auto* widget : std::initializer_list<juce::Component*> {
                 &titleLabel, &subtitleLabel, &appleSignInButton, &discordLoginButton, &githubLoginButton,
                 &googleLoginButton, &microsoftLoginButton, &statusLabel, &tipsLabel, &tryAgainButton })
        {
            widget->setVisible (false);
            addChildComponent (widget);
        }
        addAndMakeVisible (themeToggleButton);
    }
    else
    {
        for (auto* widget : std::initializer_list<juce::Component*> {
                 &titleLabel, &subtitleLabel, &discordLoginButton, &githubLoginButton, &googleLoginButton,
                 &microsoftLoginButton, &statusLabel, &tryAgainButton, &themeToggleButton })
            addAndMakeVisible (widget);

        addAndMakeVisible (appleSignInButton);
        appleSignInButton.setVisible (false);
        addChildComponent (tipsLabel);
    }

    resetLoginUi();

    if (! sessionRestored)
        startTimer (1000);
}

void LoginDialogJUCE::buildPages()
{
    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabs->setTabBarDepth (tabBarDepth);

    auto files = std::make_unique<FileManagerView>();
    files->setDarkMode (isDarkTheme);

    auto projects = std::make_unique<ProjectListView> (backendClient);
    projects->setDarkMode (isDarkTheme);

    auto account = std::make_unique<AccountView> (backendClient);
    account->setTheme (isDarkTheme);

    files->onStorageQuotaChanged = [this] (double limitMB, double usedMB) { forwardStorageQuota (limitMB, usedMB); };

    auto options = std::make_unique<OptionsView>();
    options->setTheme (isDarkTheme);

    auto about = std::make_unique<AboutView>();
    about->setTheme (isDarkTheme);

    // From here on the tab component owns each page.
    const auto tabColour = ThemeColours::tabBackground (isDarkTheme);
    fileManagerView = files.get();
    projectListView = projects.get();
    accountView = account.get();
    optionsView = options.get();
    aboutView = about.get();
    tabs->addTab ("Files", tabColour, files.release(), true);
    tabs->addTab ("Projects", tabColour, projects.release(), true);
    tabs->addTab ("Account", tabColour, account.release(), true);
    tabs->addTab ("Options", tabColour, options.release(), true);
    tabs->addTab ("About", tabColour, about.release(), true);

    // Shown once the backend has initialised the signed-in user.
    addChildComponent (tabs.get());
}

void LoginDialogJUCE::forwardStorageQuota (double limitMB, double usedMB)
{
    if (projectListView != nullptr)
        projectListView->setStorageUsage (limitMB, usedMB);
    if (accountView != nullptr)
        accountView->setStorageUsage (usedMB, limitMB);
}
