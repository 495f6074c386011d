// Every editor a host opens acts on the plug-in settings as plugin_settings.txt
// holds them at that moment: the Files page's clean-up of the drag folder,
// which runs as the page is built, the editor's size and what the Options
// page shows. The file is read again at each opening, since another host
// process may have saved since; a file that cannot be read cleans nothing.
// Each opening, and each showing of the Options page, reads each of the
// user's settings files once: on a redirected or network home folder each
// read is a round trip, the drag cache's manifest under a cross-process lock.

#include "EditorTestSupport.h"

#include "DragCache.h"
#include "OptionsView.h"
#include "PluginSettings.h"
#include "TempFolder.h"
#include "WholeFile.h"

#include <gtest/gtest.h>

#include <optional>

namespace settingsatstarttests
{
using namespace editortest;

namespace
{
constexpr juce::int64 day = 86400000;
constexpr const char* unreadable = "(a file that cannot be read)";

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
        settingsFile().deleteFile();
    }

    static juce::File settingsFile() { return appDataFolder().getChildFile ("plugin_settings.txt"); }

    const pluginsettings::Values saved = PluginSettings::current();
};

/** Writes plugin_settings.txt as another host process saves it; null
    removes it. False when the file cannot be made so here. */
bool writeSettings (const char* text)
{
    const auto file = SettingsGuard::settingsFile();
    file.deleteFile();
    if (text == nullptr)
        return true;
    if (juce::String (text) == unreadable)
        return testsupport::makeUnreadableFile (file);
    return appDataFolder().createDirectory().wasOk() && file.replaceWithText (text);
}

/** A copy handed to the host by a drag some days ago, where the editor's
    clean-up looks; its folder goes with this object. */
struct OldDragFile
{
    explicit OldDragFile (int ageDays)
    {
        EXPECT_TRUE (perDrag.createDirectory());
        EXPECT_TRUE (take.replaceWithText ("audio"));
        EXPECT_TRUE (take.setLastModificationTime (juce::Time (juce::Time::currentTimeMillis() - ageDays * day)));
    }

    ~OldDragFile() { perDrag.deleteRecursively(); }

    const juce::File perDrag = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quelby_drag")
                                   .getChildFile ("drag-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                                                .paddedLeft ('0', 16).substring (0, 16));
    const juce::File take = perDrag.getChildFile ("take.wav");
};

/** As a host process starts: nothing has read the settings yet. */
void startProcess()
{
    PluginSettings::rowHeight = 21;
    PluginSettings::windowWidth = 500;
    PluginSettings::windowHeight = 700;
    PluginSettings::autoCleanupEnabled = true;
    PluginSettings::autoCleanupDays = 7;
}

OptionsView* optionsPageIn (LoginDialogJUCE& editor)
{
    auto* tabs = tabsOf (editor);
    return tabs == nullptr ? nullptr
                           : dynamic_cast<OptionsView*> (tabs->getTabContentComponent (tabs->getTabNames().indexOf ("Options")));
}

/** What an editor's Options page shows of the clean-up: "on, <days item>" or "off". */
std::string cleanupShownBy (LoginDialogJUCE& editor)
{
    auto* page = optionsPageIn (editor);
    if (page == nullptr)
        return "no Options page";
    const auto* toggle = dynamic_cast<juce::ToggleButton*> (page->findChildWithID ("autoDelete"));
    const auto* days = dynamic_cast<juce::ComboBox*> (page->findChildWithID ("cleanupDays"));
    return ! toggle->getToggleState() ? "off" : "on, " + days->getText().toStdString();
}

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
    if (! writeSettings (c.settings))
        GTEST_SKIP() << "no unreadable file can be made here";

    const OldDragFile dragged (10);
    startProcess();
    {
        ViewRef editor (makeEditor());
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
    }

    EXPECT_EQ (dragged.take.existsAsFile(), c.dragFileSurvives);
}

INSTANTIATE_TEST_SUITE_P (Editor, SettingsAtStart, testing::Values (
    StartCase { "NoSettingsCleansAfterSevenDays", nullptr, false, 500, 700 },
    StartCase { "CleanUpTurnedOff", "autoCleanupEnabled:0\r\n", true, 500, 700 },
    StartCase { "CleanUpAfterThirtyDays", "autoCleanupEnabled:1\r\nautoCleanupDays:30\r\n", true, 500, 700 },
    StartCase { "SavedWindowSize", "windowWidth:640\r\nwindowHeight:480\r\n", false, 640, 480 },
    // It may say "off": nothing is deleted on the built-in "on".
    StartCase { "UnreadableSettingsCleanNothing", unreadable, true, 500, 700 }),
    [] (const auto& info) { return std::string (info.param.name); });

struct TwoStatesCase
{
    const char* name;
    const char* before;            // the file as the first editor opens
    const char* after;             // as another host process left it before the second opens
    int dragAgeDays;
    bool firstCleans, secondCleans;
    std::string shownAfter;        // by both editors' Options pages once shown
    int secondWidth, secondHeight;
};

void PrintTo (const TwoStatesCase& c, std::ostream* os) { *os << c.name; }

class SettingsOfEachEditor : public testing::TestWithParam<TwoStatesCase> {};

TEST_P (SettingsOfEachEditor, AnEditorOpenedAfterAnotherHostSavedActsOnWhatItSaved)
{
    const auto& c = GetParam();
    const SettingsGuard guard;
    startProcess();
    ASSERT_TRUE (writeSettings (c.before));

    std::optional<OldDragFile> dragged (std::in_place, c.dragAgeDays);
    ViewRef first (makeEditor());
    EXPECT_EQ (! dragged->take.existsAsFile(), c.firstCleans) << "the first editor";

    // The user changes the settings in another host process, this one still running.
    if (! writeSettings (c.after))
        GTEST_SKIP() << "no unreadable file can be made here";
    dragged.emplace (c.dragAgeDays);

    ViewRef second (makeEditor());
    EXPECT_EQ (! dragged->take.existsAsFile(), c.secondCleans) << "the second editor";
    EXPECT_EQ (second->getWidth(), c.secondWidth);
    EXPECT_EQ (second->getHeight(), c.secondHeight);
    EXPECT_EQ (cleanupShownBy (*second), c.shownAfter) << "the second editor's Options page";

    // The first editor's Options page, shown now, reads the file again.
    auto* firstOptions = optionsPageIn (*first);
    ASSERT_NE (firstOptions, nullptr);
    firstOptions->setVisible (false);
    firstOptions->setVisible (true);
    EXPECT_EQ (cleanupShownBy (*first), c.shownAfter) << "the first editor's Options page";
}

INSTANTIATE_TEST_SUITE_P (Editor, SettingsOfEachEditor, testing::Values (
    TwoStatesCase { "CleanUpTurnedOffElsewhere",
                    "autoCleanupEnabled:1\r\nautoCleanupDays:7\r\n",
                    "windowWidth:640\r\nwindowHeight:480\r\nautoCleanupEnabled:0\r\nautoCleanupDays:7\r\n",
                    10, true, false, "off", 640, 480 },
    TwoStatesCase { "CleanUpTurnedOnElsewhere",
                    "autoCleanupEnabled:0\r\n",
                    "autoCleanupEnabled:1\r\nautoCleanupDays:3\r\n",
                    5, false, true, "on, 3 days", 500, 700 },
    TwoStatesCase { "DaysRaisedElsewhere",
                    "autoCleanupEnabled:1\r\nautoCleanupDays:3\r\n",
                    "autoCleanupEnabled:1\r\nautoCleanupDays:30\r\n",
                    10, true, false, "on, 30 days", 500, 700 },
    // What the process read before still shows; nothing is cleaned on it.
    TwoStatesCase { "FileBecameUnreadable",
                    "autoCleanupEnabled:1\r\nautoCleanupDays:3\r\n",
                    unreadable,
                    10, true, false, "on, 3 days", 500, 700 }),
    [] (const auto& info) { return std::string (info.param.name); });

/** What one opening or one showing read of each of the user's settings
    files, and what the pages showed of them. */
struct Reads
{
    int pluginSettings, cacheSettings, manifest;
    bool operator== (const Reads& o) const
    {
        return pluginSettings == o.pluginSettings && cacheSettings == o.cacheSettings && manifest == o.manifest;
    }
};

void PrintTo (const Reads& r, std::ostream* os)
{
    *os << "plugin_settings.txt " << r.pluginSettings << ", cache/settings.txt " << r.cacheSettings
        << ", cache/manifest.json " << r.manifest;
}

Reads readsCounted (const wholefile::ScopedReadCountForTests& reads, const DragCache& cache)
{
    return { reads.readsOf (SettingsGuard::settingsFile()), reads.readsOf (cache.getFolder().getChildFile ("settings.txt")),
             reads.readsOf (cache.getFolder().getChildFile ("manifest.json")) };
}

std::string cacheShownBy (OptionsView& page)
{
    return dynamic_cast<juce::ComboBox*> (page.findChildWithID ("cacheSize"))->getText().toStdString()
         + (dynamic_cast<juce::ToggleButton*> (page.findChildWithID ("keepCache"))->getToggleState() ? ", kept" : ", not kept")
         + ", " + dynamic_cast<juce::Label*> (page.findChildWithID ("cacheInfo"))->getText().toStdString();
}

TEST (SettingsReads, AnOpeningAndEachShowingOfOptionsReadEachSettingsFileOnceAndShowWhatTheyRead)
{
    const SettingsGuard guard;
    startProcess();

    // The editor's drag cache as an earlier editor left it, in a folder of
    // the test's own (the process's is in the application-data folder, which
    // under Wine every test program shares and keeps between runs); then
    // another host process changes both of its files and the plug-in settings.
    const testsupport::TempFolder cacheRoot;
    DragCache cache (cacheRoot.root.getChildFile ("cache"));
    auto environment = SessionEnvironment::forThisUser();
    environment.dragCacheOverride = &cache;
    DragCache otherHost (cache.getFolder());
    const auto stored = [&otherHost, &cache] (const char* name)
    {
        const auto file = cache.getFolder().getSiblingFile ("downloaded").getChildFile (name);
        ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText (name));
        otherHost.store (DragCache::makeKey ("other", "personal", "", name), file, "e", 1024);
    };
    ASSERT_TRUE (otherHost.setMaxCacheBytes (250LL << 20) && otherHost.setPersistOnLogout (true));
    stored ("kick.wav");
    stored ("snare.wav");
    ASSERT_TRUE (writeSettings ("windowWidth:640\r\nwindowHeight:480\r\n"));

    OptionsView* options = nullptr;
    {
        const wholefile::ScopedReadCountForTests reads;
        ViewRef editor (makeEditor (environment));
        options = optionsPageIn (*editor);
        ASSERT_NE (options, nullptr);
        EXPECT_EQ (readsCounted (reads, cache), (Reads { 1, 1, 1 })) << "an opening";
        EXPECT_EQ (editor->getWidth(), 640);
        EXPECT_EQ (editor->getHeight(), 480);
        EXPECT_EQ (cacheShownBy (*options), "250 MB, kept, Current cache: 2.0 KB (2 files)");

        // The other host changes them again; the Options page is shown.
        ASSERT_TRUE (otherHost.setMaxCacheBytes (1LL << 30) && otherHost.setPersistOnLogout (false));
        stored ("hat.wav");
        ASSERT_TRUE (writeSettings ("autoCleanupEnabled:1\r\nautoCleanupDays:30\r\n"));
        const auto before = readsCounted (reads, cache);

        options->setVisible (true);
        const auto after = readsCounted (reads, cache);
        EXPECT_EQ ((Reads { after.pluginSettings - before.pluginSettings, after.cacheSettings - before.cacheSettings,
                            after.manifest - before.manifest }),
                   (Reads { 1, 1, 1 })) << "a showing of Options";
        EXPECT_EQ (cacheShownBy (*options), "1 GB, not kept, Current cache: 3.0 KB (3 files)");
        EXPECT_EQ (cleanupShownBy (*editor), "on, 30 days");
    }
}
} // namespace
} // namespace settingsatstarttests
