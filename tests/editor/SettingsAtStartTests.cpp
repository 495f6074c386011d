// The user's plug-in settings hold from the first editor a host opens: the
// editor reads plugin_settings.txt before anything acts on a setting, so the
// Files page's clean-up of the drag folder, which runs as the page is built,
// and the editor's first size are the user's, not the built-in ones.

#include "EditorTestSupport.h"

#include "PluginSettings.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace
{
constexpr juce::int64 day = 86400000;

/** Puts the process's plug-in settings back as they were when the test ends. */
struct SettingsGuard
{
    ~SettingsGuard()
    {
        PluginSettings::rowHeight = saved.rowHeight;
        PluginSettings::windowWidth = saved.windowWidth;
        PluginSettings::windowHeight = saved.windowHeight;
        PluginSettings::autoCleanupEnabled = saved.autoCleanupEnabled;
        PluginSettings::autoCleanupDays = saved.autoCleanupDays;
        pluginSettingsLoaded = loaded;
    }

    const pluginsettings::Values saved = PluginSettings::current();
    const bool loaded = pluginSettingsLoaded;
};

struct StartCase
{
    const char* name;
    const char* settings;      // plugin_settings.txt; null: none
    bool dragFileSurvives;     // a drag's copy 10 days old
    int width, height;         // the editor right after it was built
};

void PrintTo (const StartCase& c, std::ostream* os) { *os << c.name; }

class SettingsAtStart : public testing::TestWithParam<StartCase> {};

TEST_P (SettingsAtStart, TheFirstEditorOfAProcessActsOnTheUsersSettings)
{
    const auto& c = GetParam();
    const SettingsGuard guard;

    const auto settingsFile = appDataFolder().getChildFile ("plugin_settings.txt");
    settingsFile.deleteFile();
    if (c.settings != nullptr)
    {
        ASSERT_TRUE (appDataFolder().createDirectory());
        ASSERT_TRUE (settingsFile.replaceWithText (c.settings));
    }

    // A copy handed to the host by a drag ten days ago, where the editor's
    // clean-up looks.
    const auto perDrag = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quelby_drag")
                             .getChildFile ("drag-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                                          .paddedLeft ('0', 16).substring (0, 16));
    ASSERT_TRUE (perDrag.createDirectory());
    const auto take = perDrag.getChildFile ("take.wav");
    ASSERT_TRUE (take.replaceWithText ("audio"));
    ASSERT_TRUE (take.setLastModificationTime (juce::Time (juce::Time::currentTimeMillis() - 10 * day)));

    // As a host starts: a new process, whose settings nothing has read yet.
    pluginSettingsLoaded = false;
    PluginSettings::windowWidth = 500;
    PluginSettings::windowHeight = 700;
    PluginSettings::autoCleanupEnabled = true;
    PluginSettings::autoCleanupDays = 7;
    {
        ViewRef editor (makeEditor());
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
    }

    EXPECT_EQ (take.existsAsFile(), c.dragFileSurvives);
    perDrag.deleteRecursively();
    settingsFile.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Editor, SettingsAtStart, testing::Values (
    StartCase { "NoSettingsCleansAfterSevenDays", nullptr, false, 500, 700 },
    StartCase { "CleanUpTurnedOff", "autoCleanupEnabled:0\r\n", true, 500, 700 },
    StartCase { "CleanUpAfterThirtyDays", "autoCleanupEnabled:1\r\nautoCleanupDays:30\r\n", true, 500, 700 },
    StartCase { "SavedWindowSize", "windowWidth:640\r\nwindowHeight:480\r\n", false, 640, 480 }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
