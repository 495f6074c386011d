/*
 * Checks that loadPluginSettings and savePluginSettings read and write the process-wide
 * PluginSettings fields through a plugin_settings.txt file in a given folder. Values copies those
 * five static fields, writes them back and compares them. Because the statics outlive every test,
 * each test keeps the values it found and puts them back at the end. The parameterised cases write
 * a file text, load it, and compare the statics against the defaults plus the changes each case
 * names. The other tests cover a missing or unreadable file, the exact CRLF text a save writes,
 * failed writes, and writing only the changed settings onto what the file holds now.
 */
#include "PluginSettings.h"

#include "LogReader.h"
#include "TestSupport.h"

namespace
{
// Mirror of the five PluginSettings statics; its defaults are the state each parameterised case
// starts from, so an expected Values{} means nothing in the file took effect.
struct Values
{
    // Field order matters: current() fills these by aggregate initialisation in declaration order.
    int rowHeight = 21, windowWidth = 500, windowHeight = 700;
    bool autoCleanupEnabled = true;
    int autoCleanupDays = 7;

    // Reads the statics in the same order as the fields are declared, so each value lands in its
    // matching field.
    static Values current()
    {
        return { PluginSettings::rowHeight, PluginSettings::windowWidth, PluginSettings::windowHeight,
                 PluginSettings::autoCleanupEnabled, PluginSettings::autoCleanupDays };
    }

    // Writes every field back, both to set a known state before a call and to restore the values a
    // test saved.
    void apply() const
    {
        PluginSettings::rowHeight = rowHeight;
        PluginSettings::windowWidth = windowWidth;
        PluginSettings::windowHeight = windowHeight;
        PluginSettings::autoCleanupEnabled = autoCleanupEnabled;
        PluginSettings::autoCleanupDays = autoCleanupDays;
    }

    // Compares all five fields; EXPECT_EQ on Values needs it.
    bool operator== (const Values& o) const
    {
        return rowHeight == o.rowHeight && windowWidth == o.windowWidth && windowHeight == o.windowHeight
            && autoCleanupEnabled == o.autoCleanupEnabled && autoCleanupDays == o.autoCleanupDays;
    }
};

// Found by googletest through argument-dependent lookup, so a failing compare prints e.g. "21
// 500x700 1/7" for the defaults (the bool prints as 1).
void PrintTo (const Values& v, std::ostream* os)
{
    *os << v.rowHeight << ' ' << v.windowWidth << 'x' << v.windowHeight << ' '
        << v.autoCleanupEnabled << '/' << v.autoCleanupDays;
}

// One file text and the values expected after loading it; name also becomes the test's suffix
// through the name lambda below.
struct FileCase
{
    const char* name;
    const char* content;
    Values expected;
};

// Prints only the name, so the failure output shows the case name rather than its raw contents.
void PrintTo (const FileCase& c, std::ostream* os) { *os << c.name; }

/** Each case starts from the defaults and leaves the process's values as it found them. */
class PluginSettingsFile : public testing::TestWithParam<FileCase>
{
protected:
    // Starts from the defaults so a case's expected values do not depend on whatever an earlier
    // test left behind.
    void SetUp() override    { Values{}.apply(); }
    void TearDown() override { saved.apply(); }

    // Initialised when the fixture is built, before SetUp resets the statics, so it holds the
    // values the process had before the case.
    Values saved = Values::current();
    // The test creates temp.root itself; the folder does not exist until then.
    TempFolder temp;
};

// Defaults plus one change; captureless lambdas convert to this function pointer.
Values with (void (*change) (Values&))
{
    Values v;
    change (v);
    return v;
}
} // namespace

TEST_P (PluginSettingsFile, ReadsKnownKeysWithinTheirRanges)
{
    ASSERT_TRUE (temp.root.createDirectory());
    // A null line-ending argument keeps the text's \r\n and \r exactly as the case wrote them.
    ASSERT_TRUE (temp.root.getChildFile ("plugin_settings.txt").replaceWithText (GetParam().content, false, false, nullptr));

    EXPECT_EQ (loadPluginSettings (temp.root), PluginSettingsRead::read);
    // Streaming the content adds the file text to the failure message.
    EXPECT_EQ (Values::current(), GetParam().expected) << GetParam().content;
}

// The cases show the accepted ranges: rowHeight 14 to 48 (13 and 49 ignored), windowWidth from
// 300, windowHeight up to 3000, autoCleanupDays 1 to 30. The value is read as a leading integer,
// so "true" and an empty value give 0 and turn clean-up off, "26px" gives 26, and huge numbers end
// up out of range. Keys must match case and have exactly one colon. In the last case 800 then 900
// are taken and 100 is below 300, so 900 stays.
INSTANTIATE_TEST_SUITE_P (Pages, PluginSettingsFile, testing::Values (
    FileCase { "RowHeightInRange", "rowHeight:40\r\n",
               with ([] (Values& v) { v.rowHeight = 40; }) },
    FileCase { "OutOfRangeValuesIgnored", "rowHeight:13\nrowHeight:49\nwindowWidth:299\nautoCleanupDays:0\n",
               Values {} },
    FileCase { "CarriageReturnLinesAndUpperBounds", "autoCleanupDays:30\rwindowHeight:3000\r",
               with ([] (Values& v) { v.autoCleanupDays = 30; v.windowHeight = 3000; }) },
    FileCase { "WordTrueReadsAsZero", "autoCleanupEnabled:true\n",
               with ([] (Values& v) { v.autoCleanupEnabled = false; }) },
    FileCase { "MissingValueReadsAsZero", "autoCleanupEnabled:\n",
               with ([] (Values& v) { v.autoCleanupEnabled = false; }) },
    FileCase { "AnyNonZeroEnables", "autoCleanupEnabled:0\nautoCleanupEnabled:2\n",
               Values {} },
    FileCase { "BlanksAroundKeyAndValue", "  rowHeight : 26 \n",
               with ([] (Values& v) { v.rowHeight = 26; }) },
    FileCase { "TrailingUnitIgnored", "rowHeight:26px\n",
               with ([] (Values& v) { v.rowHeight = 26; }) },
    FileCase { "WrongCaseExtraColonAndEmptyLines", "RowHeight:26\nrowHeight:26:1\n\n:\n",
               Values {} },
    FileCase { "HugeNumbersSaturateAndAreIgnored", "windowWidth:99999999999999999999\nwindowWidth:-99999999999999999999\n",
               Values {} },
    FileCase { "LastValidLineWins", "windowWidth:800\nwindowWidth:900\nwindowWidth:100\n",
               with ([] (Values& v) { v.windowWidth = 900; }) }),
    [] (const auto& info) { return std::string (info.param.name); });

// A missing file must leave the values alone and must not create the folder; an unreadable one
// must do the same and log exactly one warning.
TEST (PluginSettings, AFileThatIsMissingOrCannotBeReadKeepsTheValuesAndSaysWhichItWas)
{
    const auto saved = Values::current();
    TempFolder temp;
    const auto file = temp.root.getChildFile ("plugin_settings.txt");
    Values { 26, 640, 480, false, 3 }.apply();

    EXPECT_EQ (loadPluginSettings (temp.root), PluginSettingsRead::missing);
    EXPECT_EQ (Values::current(), (Values { 26, 640, 480, false, 3 }));
    EXPECT_FALSE (temp.root.exists());

    ASSERT_TRUE (temp.root.createDirectory());
    // The unreadable half only runs where the helper managed to make such a file.
    if (testsupport::makeUnreadableFile (file))
    {
        const testsupport::LogReader log;
        EXPECT_EQ (loadPluginSettings (temp.root), PluginSettingsRead::unreadable);
        EXPECT_EQ (Values::current(), (Values { 26, 640, 480, false, 3 }));
        EXPECT_EQ (log.count ("[WARN ] Plugin settings could not be read"), 1) << log.text();
    }
    saved.apply();
}

// The folder does not exist yet, so the save has to create it; booleans are written as 0 or 1 and
// the keys come in a fixed order.
TEST (PluginSettings, SaveWritesAllFiveLinesWithCrLfAndReadsBack)
{
    const auto saved = Values::current();
    TempFolder temp;
    const auto folder = temp.root.getChildFile ("quillmere");
    Values { 32, 800, 600, false, 14 }.apply();

    EXPECT_TRUE (savePluginSettings (folder));

    EXPECT_EQ (folder.getChildFile ("plugin_settings.txt").loadFileAsString(),
               "rowHeight:32\r\nwindowWidth:800\r\nwindowHeight:600\r\nautoCleanupEnabled:0\r\nautoCleanupDays:14\r\n");

    // Every value at either end of its range survives the trip; the file is
    // replaced whole each time.
    for (const auto edge : { Values { 14, 300, 300, true, 1 }, Values { 48, 3000, 3000, false, 30 }, Values { 32, 800, 600, false, 14 } })
    {
        // The statics are reset to the defaults between the save and the load, so the compare can
        // only pass on values that came back from the file.
        edge.apply();
        EXPECT_TRUE (savePluginSettings (folder));
        Values{}.apply();
        loadPluginSettings (folder);
        EXPECT_EQ (Values::current(), edge);
    }
    saved.apply();
}

// Each case blocks the save a different way: a file where the folder should be, a folder where the
// file should be, or a file that cannot be read. Each must fail, log an error naming the file's
// path, and keep the values in memory.
TEST (PluginSettings, AFailedWriteIsLoggedAsAnErrorAndKeepsTheValuesInMemory)
{
    const auto saved = Values::current();
    struct Case
    {
        const char* name;
        bool (*prepare) (const juce::File& folder);
        // Only the start of the logged line; the test appends the settings file's full path before
        // searching the log.
        std::string logged;   // followed by the file's path
    };

    const std::vector<Case> cases {
        { "folder is a file", [] (const juce::File& folder) { return folder.replaceWithText ("x"); },
          "[ERROR] Failed to save plugin settings: could not create the folder of " },
        { "file is a folder", [] (const juce::File& folder) { return folder.getChildFile ("plugin_settings.txt").getChildFile ("x").create().wasOk(); },
          "[ERROR] Failed to save plugin settings: could not read " },
        { "file cannot be read", [] (const juce::File& folder) { return testsupport::makeUnreadableFile (folder.getChildFile ("plugin_settings.txt")); },
          "[ERROR] Failed to save plugin settings: could not read " },
    };

    for (const auto& c : cases)
    {
        TempFolder temp;
        const auto folder = temp.root.getChildFile ("quillmere");
        ASSERT_TRUE (temp.root.createDirectory());
        // Some obstacles cannot be set up on every machine; such a case is reported in
        // googletest's own skip style and passed over.
        if (! c.prepare (folder))
        {
            std::cout << "[ SKIPPED  ] " << c.name << ": cannot be made here\n";
            continue;
        }
        const auto link = folder.getChildFile ("plugin_settings.txt").isSymbolicLink();
        Values { 26, 900, 800, false, 3 }.apply();
        const testsupport::LogReader log;

        EXPECT_FALSE (savePluginSettings (folder)) << c.name;

        EXPECT_TRUE (log.contains (c.logged + folder.getChildFile ("plugin_settings.txt").getFullPathName().toStdString()))
            << c.name << "\n" << log.text();
        EXPECT_EQ (Values::current(), (Values { 26, 900, 800, false, 3 })) << c.name;
        EXPECT_EQ (folder.getChildFile ("plugin_settings.txt").isSymbolicLink(), link) << c.name << ": written over";
    }
    saved.apply();
}

// A save given a list of changed settings rereads the file and replaces only those settings.
// Everything else keeps the file's current values, falls back to memory where the file lacks a key
// or holds an out-of-range one, and the statics are not changed.
TEST (PluginSettings, AChangeIsWrittenOntoWhatTheFileHoldsNow)
{
    using pluginsettings::Setting;
    struct Case
    {
        const char* name;
        const char* fileNow;                  // another process wrote it since this one read it
        std::vector<Setting> changed;
        const char* written;
    };

    // This process: row height 32, 800 x 600, clean-up on after 14 days.
    const std::vector<Case> cases {
        { "row height onto another's clean-up off",
          "rowHeight:21\r\nwindowWidth:500\r\nwindowHeight:700\r\nautoCleanupEnabled:0\r\nautoCleanupDays:7\r\n",
          { Setting::rowHeight },
          "rowHeight:32\r\nwindowWidth:500\r\nwindowHeight:700\r\nautoCleanupEnabled:0\r\nautoCleanupDays:7\r\n" },
        { "window size only, both halves",
          "rowHeight:40\r\nwindowWidth:1000\r\nwindowHeight:900\r\nautoCleanupEnabled:0\r\nautoCleanupDays:30\r\n",
          { Setting::windowSize },
          "rowHeight:40\r\nwindowWidth:800\r\nwindowHeight:600\r\nautoCleanupEnabled:0\r\nautoCleanupDays:30\r\n" },
        { "what the file lacks or cannot hold comes from memory",
          "autoCleanupDays:30\nrowHeight:99\n",
          { Setting::autoCleanupEnabled },
          "rowHeight:32\r\nwindowWidth:800\r\nwindowHeight:600\r\nautoCleanupEnabled:1\r\nautoCleanupDays:30\r\n" },
        { "no file: memory's values",
          nullptr,
          { Setting::autoCleanupDays },
          "rowHeight:32\r\nwindowWidth:800\r\nwindowHeight:600\r\nautoCleanupEnabled:1\r\nautoCleanupDays:14\r\n" },
    };

    const auto saved = Values::current();
    for (const auto& c : cases)
    {
        TempFolder temp;
        const auto file = temp.root.getChildFile ("plugin_settings.txt");
        // A null text means neither the folder nor the file exists, so every written value comes
        // from memory.
        if (c.fileNow != nullptr)
        {
            ASSERT_TRUE (temp.root.createDirectory() && file.replaceWithText (c.fileNow));
        }
        Values { 32, 800, 600, true, 14 }.apply();

        ASSERT_TRUE (savePluginSettings (temp.root, c.changed)) << c.name;

        EXPECT_EQ (file.loadFileAsString(), c.written) << c.name;
        // The save must not load the file's values into the statics.
        EXPECT_EQ (Values::current(), (Values { 32, 800, 600, true, 14 })) << c.name << ": memory is left alone";
    }
    saved.apply();
}
