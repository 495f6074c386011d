#include "PageFrame.h"

#include "AboutView.h"
#include "AccountView.h"
#include "DragCache.h"
#include "FileManagerView.h"
#include "Logger.h"
#include "OptionsView.h"
#include "PageEnvironment.h"
#include "PageServices.h"
#include "PluginSettings.h"
#include "ProjectListView.h"
#include "SessionFiles.h"
#include "ThemeColours.h"

namespace
{
constexpr int tabBarDepth = 30;

/** The Files page's surroundings: the process's defaults with the plug-in's
    settings (row height, read on every layout, and the drag folder's clean-up,
    which runs only when the file was read or is not there: a file that could
    not be read may say "off"), the session's sign-in
    record, which the page's Logout button deletes, and the session's
    signed-in user, whose drops alone the page takes. */
filemanager::PageEnvironment filesPageEnvironment (const juce::File& appDataFolder, PluginSettingsRead settingsRead,
                                                   DragCache& cache, std::function<backend::UserRef()> sessionUser)
{
    auto environment = filemanager::PageEnvironment::standard();
    environment.dragCache = &cache;
    environment.sessionUser = std::move (sessionUser);
    environment.appDataRoot = appDataFolder;
    environment.loginStateFile = SessionFiles (appDataFolder).loginStateFile();
    environment.rowHeight = [] { return PluginSettings::rowHeight; };
    environment.autoCleanupEnabled = PluginSettings::autoCleanupEnabled && settingsRead != PluginSettingsRead::unreadable;
    environment.autoCleanupDays = PluginSettings::autoCleanupDays;

    if (PluginSettings::autoCleanupEnabled && ! environment.autoCleanupEnabled)
        Logger::getInstance().warn ("Drag temp files are not cleaned up at this start: plugin_settings.txt could not be read");
    return environment;
}
} // namespace

PageFrame::PageFrame (const PageServices& services, bool dark, const juce::File& appDataFolder, PluginSettingsRead settingsRead,
                      DragCache& cache, std::function<backend::UserRef()> sessionUser)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The settings as the editor read them as it opened, just before: the
    // Files page's clean-up acts on them as the page is built, and the
    // Options page shows them. The Files page's trim then reads the drag
    // cache's two files, and the Options page shows what it read.
    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabs->setTabBarDepth (tabBarDepth);

    auto files = std::make_unique<FileManagerView> (services, filesPageEnvironment (appDataFolder, settingsRead, cache, std::move (sessionUser)));
    files->setDarkMode (dark);

    auto projects = std::make_unique<ProjectListView> (services, appDataFolder);
    projects->setDarkMode (dark);

    auto account = std::make_unique<AccountView> (services);
    account->setTheme (dark);

    auto options = std::make_unique<OptionsView> (services, cache, appDataFolder);
    options->setTheme (dark);

    auto about = std::make_unique<AboutView> (services);
    about->setTheme (dark);

    // From here on the tab component owns each page.
    const auto tabColour = ThemeColours::tabBackground (dark);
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
}

PageFrame::~PageFrame()
{
    fileManagerView = nullptr;
    projectListView = nullptr;
    accountView = nullptr;
    aboutView = nullptr;
    optionsView = nullptr;
    tabs.reset();
}

void PageFrame::applyTheme (bool dark)
{
    JUCE_ASSERT_MESSAGE_THREAD

    fileManagerView->setDarkMode (dark);
    projectListView->setDarkMode (dark);
    accountView->setTheme (dark);
    optionsView->setTheme (dark);
    aboutView->setTheme (dark);

    for (int i = 0; i < tabs->getNumTabs(); ++i)
        tabs->setTabBackgroundColour (i, ThemeColours::tabBackground (dark));
}

void PageFrame::forwardStorageQuota (double limitMB, double usedMB)
{
    JUCE_ASSERT_MESSAGE_THREAD

    projectListView->setStorageUsage (limitMB, usedMB);
    accountView->setStorageUsage (usedMB, limitMB);
}
