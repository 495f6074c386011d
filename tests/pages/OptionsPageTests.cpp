/*
 * Exercises OptionsView over a DragCache and a settings folder inside a temporary root. The tests
 * check that each control shows the stored value when the page is built, that a change writes only
 * its own setting and logs it, and that a save which fails is reported. Row height, clean-up days,
 * auto-delete and window size go to plugin_settings.txt and the PluginSettings values, while cache
 * size and keep-cache go to the cache's own settings.txt. Showing the page rereads the files.
 * Clicks reach their handlers through the message loop, so tests pump it before checking the
 * results.
 */
#include "DragCache.h"
#include "HeldDialogs.h"
#include "LogReader.h"
#include "MessagePump.h"
#include "OptionsView.h"
#include "SettingsGuard.h"
#include "WholeFile.h"

#include "TestSupport.h"

#include <optional>

namespace
{
// Bytes in one MiB; cache sizes are set and compared in bytes.
constexpr juce::int64 mebibyte = 1048576;

/** An Options page over a drag cache and a settings folder of its own. */
class OptionsPage : public testing::Test
{
public:
    // Builds a new page on each call, replacing the previous one, over the fixture's cache,
    // recorder and settings folder.
    OptionsView& openPage()
    {
        page = std::make_unique<OptionsView> (servicesWith (dialogs), cache, settingsFolder());
        return *page;
    }

    juce::File settingsFolder() const { return temp.root.getChildFile ("quillmere"); }
    juce::String settingsText() const { return settingsFolder().getChildFile ("plugin_settings.txt").loadFileAsString(); }

    template <typename Control>
    Control& control (const juce::String& id)
    {
        // Looks the control up by its component id; the cast succeeds only when Control matches
        // the control's class.
        auto* found = dynamic_cast<Control*> (page->findChildWithID (id));
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    void cacheFile (const std::string& name, int bytes)
    {
        // Writes a zero-filled source file of the given size under source/, then stores it in the
        // cache keyed by its name, with etag- and the name as its etag.
        const auto file = temp.root.getChildFile ("source").getChildFile (juce::String (name));
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (juce::MemoryBlock (static_cast<size_t> (bytes), true).getData(), static_cast<size_t> (bytes)));
        cache.store (DragCache::makeKey ("u1", "personal", "", name), file, "etag-" + name, bytes);
    }

    SettingsGuard settings;
    testsupport::TempFolder temp;
    DragCache cache { temp.root.getChildFile ("cache") };
    std::shared_ptr<HeldDialogs> dialogs = std::make_shared<HeldDialogs>();
    std::unique_ptr<OptionsView> page;
};

// Stored values, each paired with the item id its combo box is expected to select.
struct StoredCase
{
    int rowHeight, days;
    juce::int64 cacheBytes;
    bool keepCache, autoCleanup;
    int rowItem, daysItem, cacheItem;
};
} // namespace

TEST_F (OptionsPage, ControlsShowTheStoredValuesAndNoHandlerRunsWhileBuilding)
{
    // Expected item ids: row heights 18, 21 and 40 select 1, 2 and 4; 2, 7 and 10 days select 2, 3
    // and 4; 100, 500 and 600 MiB select 1, 3 and 4.
    for (const auto c : { StoredCase { 40, 10, 600 * mebibyte, true, false, 4, 4, 4 },
                          StoredCase { 18, 2, 100 * mebibyte, false, true, 1, 2, 1 },
                          StoredCase { 21, 7, 500 * mebibyte, false, true, 2, 3, 3 } })
    {
        PluginSettings::rowHeight = c.rowHeight;
        PluginSettings::autoCleanupDays = c.days;
        PluginSettings::autoCleanupEnabled = c.autoCleanup;
        cache.setMaxCacheBytes (c.cacheBytes);
        cache.setPersistOnLogout (c.keepCache);

        int calls = 0;
        openPage();
        // Set after building, so the count catches only notifications that arrive on the message
        // loop.
        page->onLayoutChanged = [&] { ++calls; };

        // A change notification sent while building is queued and reaches its
        // handler, and this callback, on the message loop: let it run first.
        ASSERT_TRUE (testsupport::pumpPostedMessages());

        EXPECT_EQ (control<juce::ComboBox> ("rowHeight").getSelectedId(), c.rowItem) << c.rowHeight;
        EXPECT_EQ (control<juce::ComboBox> ("cleanupDays").getSelectedId(), c.daysItem) << c.days;
        EXPECT_EQ (control<juce::ComboBox> ("cacheSize").getSelectedId(), c.cacheItem) << c.cacheBytes;
        EXPECT_EQ (control<juce::ToggleButton> ("keepCache").getToggleState(), c.keepCache);
        EXPECT_EQ (control<juce::ToggleButton> ("autoDelete").getToggleState(), c.autoCleanup);
        EXPECT_EQ (control<juce::ComboBox> ("cleanupDays").isEnabled(), c.autoCleanup);

        // Nothing was written or changed by showing the values.
        EXPECT_FALSE (settingsFolder().getChildFile ("plugin_settings.txt").exists());
        EXPECT_EQ (PluginSettings::rowHeight, c.rowHeight);
        EXPECT_EQ (cache.getMaxCacheBytes(), c.cacheBytes);
        // Stays 0 only if building sent no layout change, even after the queued messages have run.
        EXPECT_EQ (calls, 0);
    }
}

TEST_F (OptionsPage, EachControlStoresItsValueLogsItAndCallsBackOnlyForTheRowHeight)
{
    struct Case
    {
        const char* name;
        std::function<void (OptionsPage&)> use;
        std::function<bool()> stored;
        const char* fileLine;   // nullptr: plugin_settings.txt is not written
        const char* logLine;
        int layoutCalls;
    };

    // Row height item 4 stores 32 px, clean-up item 5 stores 30 days and cache item 5 stores 2048
    // MiB (2147483648 bytes). Cache settings never reach plugin_settings.txt, and only the row
    // height calls onLayoutChanged.
    const std::vector<Case> cases {
        { "row height", [] (OptionsPage& t) { t.control<juce::ComboBox> ("rowHeight").setSelectedId (4); },
          [] { return PluginSettings::rowHeight == 32; }, "rowHeight:32\r\n", "Row height changed to 32 px", 1 },
        { "clean-up days", [] (OptionsPage& t) { t.control<juce::ComboBox> ("cleanupDays").setSelectedId (5); },
          [] { return PluginSettings::autoCleanupDays == 30; }, "autoCleanupDays:30\r\n", "Auto-cleanup days changed to 30", 0 },
        { "auto-delete", [] (OptionsPage& t) { t.control<juce::ToggleButton> ("autoDelete").triggerClick(); },
          [this] { return ! PluginSettings::autoCleanupEnabled && ! control<juce::ComboBox> ("cleanupDays").isEnabled(); },
          "autoCleanupEnabled:0\r\n", "Auto-cleanup temp files: disabled", 0 },
        { "cache size", [] (OptionsPage& t) { t.control<juce::ComboBox> ("cacheSize").setSelectedId (5); },
          [this] { return cache.getMaxCacheBytes() == 2147483648LL; }, nullptr, "Cache limit changed to 2048 MB", 0 },
        { "keep cache", [] (OptionsPage& t) { t.control<juce::ToggleButton> ("keepCache").triggerClick(); },
          [this] { return cache.getPersistOnLogout(); }, nullptr, "Cache persist across logout: true", 0 },
    };

    for (const auto& c : cases)
    {
        // Reset before each case, so no earlier file exists and each click turns auto-delete off
        // and keep-cache on.
        settingsFolder().deleteRecursively();
        PluginSettings::autoCleanupEnabled = true;
        cache.setPersistOnLogout (false);
        openPage();
        int layoutCalls = 0;
        page->onLayoutChanged = [&] { ++layoutCalls; };
        const testsupport::LogReader log;

        c.use (*this);
        // Waits at most 2 seconds; a miss is reported by the EXPECT just below.
        testsupport::pumpUntil ([&] { return c.stored(); }, std::chrono::seconds (2));   // clicks arrive asynchronously

        EXPECT_TRUE (c.stored()) << c.name;
        if (c.fileLine != nullptr)
            EXPECT_TRUE (settingsText().contains (c.fileLine)) << c.name << ": " << settingsText();
        else
            EXPECT_FALSE (settingsFolder().getChildFile ("plugin_settings.txt").exists()) << c.name;
        EXPECT_TRUE (log.contains (c.logLine)) << c.name;
        EXPECT_EQ (layoutCalls, c.layoutCalls) << c.name;
    }
}

TEST_F (OptionsPage, SaveCurrentSizeTakesTheWindowsSizeUncheckedAndResetCallsResetBeforeLayout)
{
    openPage();
    juce::Component window;
    window.addAndMakeVisible (*page);

    // Both 640x480 and the narrow 280x700 are saved exactly as given, with no minimum applied.
    for (const auto size : { juce::Point<int> (640, 480), juce::Point<int> (280, 700) })
    {
        window.setSize (size.x, size.y);
        // The size saved is the size of the parent window set just above.
        control<juce::Button> ("saveSize").onClick();
        const auto text = juce::String (size.x) + "x" + juce::String (size.y);
        EXPECT_EQ (control<juce::Label> ("windowSizeStatus").getText(), "Saved (" + text + ")");
        EXPECT_EQ (PluginSettings::windowWidth, size.x);
        EXPECT_TRUE (settingsText().contains ("windowWidth:" + juce::String (size.x) + "\r\nwindowHeight:" + juce::String (size.y)));
    }

    std::vector<std::string> calls;
    page->onResetToDefault = [&] { calls.push_back ("reset " + std::to_string (PluginSettings::windowWidth)); };
    page->onLayoutChanged = [&] { calls.push_back ("layout"); };
    // Reset stores the defaults first, so onResetToDefault already sees a width of 500;
    // onLayoutChanged runs after it, and the file holds 500x700.
    control<juce::Button> ("resetSize").onClick();

    EXPECT_EQ (calls, (std::vector<std::string> { "reset 500", "layout" }));
    EXPECT_EQ (PluginSettings::windowHeight, 700);
    EXPECT_EQ (control<juce::Label> ("windowSizeStatus").getText(), "Reset (500x700)");
    EXPECT_TRUE (settingsText().contains ("windowWidth:500\r\nwindowHeight:700\r\n"));
    window.removeChildComponent (page.get());
}

TEST_F (OptionsPage, ClearCacheAsksFirstAndAnEmptyCacheSaysSo)
{
    openPage();
    control<juce::Button> ("clearCache").onClick();
    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_EQ (dialogs->requests[0].title, "Cache Empty");
    EXPECT_EQ (dialogs->requests[0].message, "The drag cache is already empty.");

    cacheFile ("kick.wav", 1536);
    cacheFile ("snare.wav", 1048576);
    // Hiding and then showing the page makes it reread the cache; 1536 + 1048576 bytes is 1050112,
    // shown as 1.0 MB.
    page->setVisible (false);
    page->setVisible (true);   // showing the page reads the cache again
    EXPECT_EQ (control<juce::Label> ("cacheInfo").getText(), "Current cache: 1.0 MB (2 files)");

    control<juce::Button> ("clearCache").onClick();
    ASSERT_NE (dialogs->find ("Clear Cache"), nullptr);
    EXPECT_EQ (dialogs->find ("Clear Cache")->message, "Delete all 2 cached file(s)?");
    // Answer 0 keeps both files; the answer 1 below clears them, and the label drops to 0.0 KB.
    dialogs->answer ("Clear Cache", 0);
    EXPECT_EQ (cache.getEntryCount(), 2);

    control<juce::Button> ("clearCache").onClick();
    dialogs->answer ("Clear Cache", 1);
    EXPECT_EQ (cache.getEntryCount(), 0);
    EXPECT_EQ (control<juce::Label> ("cacheInfo").getText(), "Current cache: 0.0 KB (0 files)");
}

TEST_F (OptionsPage, ClearCacheAnsweredAfterThePageWentDoesNothing)
{
    cacheFile ("kick.wav", 1536);
    openPage();
    control<juce::Button> ("clearCache").onClick();
    // The page is destroyed while the question is held; a yes given afterwards must leave the
    // cache untouched.
    page.reset();

    dialogs->answer ("Clear Cache", 1);
    EXPECT_EQ (cache.getEntryCount(), 1);
}

TEST_F (OptionsPage, ShowingThePageShowsWhatTheSettingsFileHoldsNow)
{
    // What another host process saved after this page was built; the page
    // shows it whenever it is shown again.
    struct Case
    {
        const char* name;
        const char* file;           // null: no file; "" a file that cannot be read
        int rowItem, daysItem;
        bool autoDelete;
    };

    // Row height 40 selects item 4 and 30 days item 5; 18 selects item 1 and 3 days item 2. When
    // the file is gone or unreadable, the page keeps the values it read last.
    std::vector<Case> cases {
        { "saved elsewhere", "rowHeight:40\r\nautoCleanupEnabled:0\r\nautoCleanupDays:30\r\n", 4, 5, false },
        { "changed again", "rowHeight:18\r\nautoCleanupEnabled:1\r\nautoCleanupDays:3\r\n", 1, 2, true },
        { "gone: what was read stays", nullptr, 1, 2, true },
    };
    // The unreadable case is added only where makeUnreadableFile works on a probe file.
    if (testsupport::makeUnreadableFile (temp.root.getChildFile ("probe")))
        cases.push_back ({ "cannot be read: what was read stays", "", 1, 2, true });

    openPage();
    ASSERT_TRUE (settingsFolder().createDirectory());
    const auto file = settingsFolder().getChildFile ("plugin_settings.txt");
    for (const auto& c : cases)
    {
        file.deleteFile();
        // An empty string marks the unreadable case, and null leaves no file at all.
        if (c.file != nullptr && *c.file == 0)
        {
            ASSERT_TRUE (testsupport::makeUnreadableFile (file));
        }
        else if (c.file != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (c.file));
        }

        page->setVisible (true);
        EXPECT_EQ (control<juce::ComboBox> ("rowHeight").getSelectedId(), c.rowItem) << c.name;
        EXPECT_EQ (control<juce::ComboBox> ("cleanupDays").getSelectedId(), c.daysItem) << c.name;
        EXPECT_EQ (control<juce::ToggleButton> ("autoDelete").getToggleState(), c.autoDelete) << c.name;
        EXPECT_EQ (control<juce::ComboBox> ("cleanupDays").isEnabled(), c.autoDelete) << c.name;
        page->setVisible (false);
    }
    // Showing the page asks nothing, even when the file cannot be read.
    EXPECT_TRUE (dialogs->requests.empty()) << "showing saves nothing";
}

TEST_F (OptionsPage, EachChangeKeepsWhatAnotherHostSavedSince)
{
    // Another host process, running beside this one, saved its own choices
    // after this page was built; a change here writes only its own setting.
    struct Case
    {
        const char* name;
        std::function<void (OptionsPage&)> use;
        const char* written;
    };

    // Each expected file keeps the other host's values and replaces only the changed one; for
    // example, row height item 1 writes 18 over 40, while the window size stays 900x800 rather
    // than this process's 500x700.
    const std::vector<Case> cases {
        { "row height", [] (OptionsPage& t) { t.control<juce::ComboBox> ("rowHeight").setSelectedId (1); },
          "rowHeight:18\r\nwindowWidth:900\r\nwindowHeight:800\r\nautoCleanupEnabled:1\r\nautoCleanupDays:30\r\n" },
        { "clean-up days", [] (OptionsPage& t) { t.control<juce::ComboBox> ("cleanupDays").setSelectedId (2); },
          "rowHeight:40\r\nwindowWidth:900\r\nwindowHeight:800\r\nautoCleanupEnabled:1\r\nautoCleanupDays:3\r\n" },
        { "auto-delete", [] (OptionsPage& t) { t.control<juce::ToggleButton> ("autoDelete").triggerClick(); },
          "rowHeight:40\r\nwindowWidth:900\r\nwindowHeight:800\r\nautoCleanupEnabled:0\r\nautoCleanupDays:30\r\n" },
        { "window size", [] (OptionsPage& t) { t.page->setHostWindowSize (640, 480); t.control<juce::Button> ("saveSize").onClick(); },
          "rowHeight:40\r\nwindowWidth:640\r\nwindowHeight:480\r\nautoCleanupEnabled:1\r\nautoCleanupDays:30\r\n" },
    };

    for (const auto& c : cases)
    {
        // What this process read at its start: the defaults.
        PluginSettings::rowHeight = 21;
        PluginSettings::windowWidth = 500;
        PluginSettings::windowHeight = 700;
        PluginSettings::autoCleanupEnabled = true;
        PluginSettings::autoCleanupDays = 7;
        openPage();
        ASSERT_TRUE (settingsFolder().createDirectory());
        // Written after the page is built, so the page has not read these values.
        ASSERT_TRUE (settingsFolder().getChildFile ("plugin_settings.txt").replaceWithText (
            "rowHeight:40\r\nwindowWidth:900\r\nwindowHeight:800\r\nautoCleanupEnabled:1\r\nautoCleanupDays:30\r\n"));

        c.use (*this);
        testsupport::pumpUntil ([&] { return settingsText() == c.written; }, std::chrono::seconds (2));   // clicks arrive asynchronously

        EXPECT_EQ (settingsText(), c.written) << c.name;
    }
}

TEST_F (OptionsPage, ASaveThatFailsSaysItWasNotSaved)
{
    struct Case
    {
        const char* name;
        bool (*prepare) (const juce::File& folder);
        std::string logged;   // followed by the file's path
    };

    // Each case makes the save fail at a different step; the disk-full case needs no preparation,
    // and its fault is set up below.
    std::vector<Case> cases {
        { "folder cannot be made", [] (const juce::File& folder) { return folder.replaceWithText ("a file where the folder should be"); },
          "Failed to save plugin settings: could not create the folder of " },
        { "file cannot be read", [] (const juce::File& folder) { return testsupport::makeUnreadableFile (folder.getChildFile ("plugin_settings.txt")); },
          "Failed to save plugin settings: could not read " },
    };
    cases.push_back ({ "disk full", [] (const juce::File&) { return true; }, "Failed to save plugin settings: could not write " });

    for (const auto& c : cases)
    {
        temp.root.deleteRecursively();
        ASSERT_TRUE (temp.root.createDirectory());
        // prepare returns false where the failure cannot be produced on this system, and the case
        // is then skipped.
        if (! c.prepare (settingsFolder()))
        {
            std::cout << "[ SKIPPED  ] " << c.name << ": cannot be made here\n";
            continue;
        }
        // Held for the whole iteration, so every save in it meets a full disk.
        std::optional<wholefile::ScopedDiskFaultForTests> full;
        if (juce::String (c.name) == "disk full")
            full.emplace (wholefile::ScopedDiskFaultForTests::Fault::noSpace);

        openPage();
        page->setHostWindowSize (640, 480);
        // Cleared so that only dialogs from the saves below are counted.
        dialogs->requests.clear();
        const testsupport::LogReader log;

        control<juce::Button> ("saveSize").onClick();
        // A window size that failed to save is reported in the status line, not in a dialog.
        EXPECT_EQ (control<juce::Label> ("windowSizeStatus").getText(), "Not saved (640x480)") << c.name;
        EXPECT_TRUE (dialogs->requests.empty()) << c.name << ": the status line says it";

        control<juce::Button> ("resetSize").onClick();
        EXPECT_EQ (control<juce::Label> ("windowSizeStatus").getText(), "Reset, not saved (500x700)") << c.name;

        // A failed auto-delete change, unlike the window size, is reported in a warning dialog.
        control<juce::ToggleButton> ("autoDelete").triggerClick();
        testsupport::pumpUntil ([&] { return ! dialogs->requests.empty(); }, std::chrono::seconds (2));   // clicks arrive asynchronously
        ASSERT_EQ (dialogs->requests.size(), 1u) << c.name;
        EXPECT_EQ (dialogs->requests[0].title, "Settings Not Saved") << c.name;
        EXPECT_EQ (dialogs->requests[0].icon, ui::DialogService::Icon::warning) << c.name;

        const auto file = settingsFolder().getChildFile ("plugin_settings.txt").getFullPathName().toStdString();
        // Each of the three saves logs its failure once with the file's path, and none of them
        // logs success.
        EXPECT_EQ (log.linesContaining (c.logged + file).size(), 3u) << c.name << "\n" << log.text();
        EXPECT_EQ (log.count ("Window size saved"), 0) << c.name;
    }
}

TEST_F (OptionsPage, ACacheSettingThatCannotBeSavedIsToldAndTheControlsShowWhatTheFileHolds)
{
    // settings.txt keeps 250 MB and the cache after logout; the user's
    // change cannot be written. Every other host process acts on the file:
    // this page, and this process, must not act on a change nobody kept.
    struct Control
    {
        const char* name;
        std::function<void (OptionsPage&)> use;
        const char* changeLogged;   // only once the change is kept
    };
    const std::vector<Control> controls {
        { "cache size", [] (OptionsPage& t) { t.control<juce::ComboBox> ("cacheSize").setSelectedId (5); }, "Cache limit changed to" },
        { "keep cache", [] (OptionsPage& t) { t.control<juce::ToggleButton> ("keepCache").triggerClick(); }, "Cache persist across logout" },
    };
    enum class Fault { diskFull, unreadable };
    // The file keeps 250 MiB with keep-cache on; each change would write a different value.
    const auto saved = "maxCacheMB:250\r\npersistOnLogout:true\r\n";
    const auto file = cache.getFolder().getChildFile ("settings.txt");

    for (const auto fault : { Fault::diskFull, Fault::unreadable })
        for (const auto& c : controls)
        {
            const auto name = std::string (c.name) + (fault == Fault::diskFull ? ", disk full" : ", a folder in its place");
            ASSERT_TRUE (file.deleteRecursively());
            ASSERT_TRUE (cache.getFolder().createDirectory() && file.replaceWithText (saved));
            // The cache has read 250 MiB from the file before the page exists.
            ASSERT_EQ (cache.getSettings().maxBytes, 250 * mebibyte);   // as this process read it
            if (fault == Fault::unreadable)
            {
                // Putting a folder where the file was makes the settings unreadable.
                ASSERT_TRUE (file.deleteFile() && file.createDirectory());   // then nothing can read it
            }

            openPage();
            dialogs->requests.clear();
            const testsupport::LogReader log;
            {
                // Scoped to the change and its wait only, so the checks below run with the disk
                // working again.
                std::optional<wholefile::ScopedDiskFaultForTests> full;
                if (fault == Fault::diskFull)
                    full.emplace (wholefile::ScopedDiskFaultForTests::Fault::noSpace);
                c.use (*this);
                testsupport::pumpUntil ([&] { return ! dialogs->requests.empty(); }, std::chrono::seconds (2));   // clicks arrive asynchronously
            }

            ASSERT_EQ (dialogs->requests.size(), 1u) << name;
            EXPECT_EQ (dialogs->requests[0].title, "Settings Not Saved") << name;
            EXPECT_EQ (dialogs->requests[0].icon, ui::DialogService::Icon::warning) << name;
            EXPECT_TRUE (dialogs->requests[0].message.contains ("settings.txt could not be written")) << name;
            // The change is not logged, because it was never kept.
            EXPECT_EQ (log.count (c.changeLogged), 0) << name << ": no change was made\n" << log.text();

            // The page, the cache and a later showing: the file's settings.
            for (const auto* when : { "after the save", "shown again" })
            {
                // Item 2 stands for 250 MiB: the page shows the file's values, and the cache's
                // known settings match them, both right after the failure and after the page is
                // shown again.
                EXPECT_EQ (control<juce::ComboBox> ("cacheSize").getSelectedId(), 2) << name << ", " << when;
                EXPECT_TRUE (control<juce::ToggleButton> ("keepCache").getToggleState()) << name << ", " << when;
                EXPECT_EQ (cache.getKnownSettings().maxBytes, 250 * mebibyte) << name << ", " << when;
                EXPECT_TRUE (cache.getKnownSettings().persistOnLogout) << name << ", " << when;
                page->setVisible (false);
                page->setVisible (true);
            }
            if (fault == Fault::diskFull)
            {
                // On a full disk the file still holds exactly what it held before.
                EXPECT_EQ (file.loadFileAsString(), saved) << name;
            }
            page.reset();
        }
}
