// Every small file the product keeps, written when the disk is full: the
// write fails only at its last flush, the file keeps what it held, and the
// writer says it failed (false and an error naming the file's purpose).

#include "FolderPrefsFile.h"
#include "LogReader.h"
#include "PluginSettings.h"
#include "ProjectListSortLine.h"
#include "SessionFiles.h"
#include "SettingsGuard.h"
#include "ThemeState.h"
#include "WholeFile.h"

#include "TestSupport.h"

#include <functional>

#if JUCE_LINUX
namespace
{
struct WriterCase
{
    const char* file;
    std::function<bool (const juce::File& folder)> write;
    std::string logged;   // followed by the file's path
};

TEST (StoredFiles, AWriteThatFailsAtItsLastFlushKeepsEveryFileAndSaysSo)
{
    const SettingsGuard settings;
    const std::vector<WriterCase> cases {
        { "plugin_settings.txt", [] (const juce::File& f) { return savePluginSettings (f); },
          "[ERROR] Failed to save plugin settings: could not write " },
        { "plugin_settings.txt", [] (const juce::File& f) { return savePluginSettings (f, { pluginsettings::Setting::rowHeight }); },
          "[ERROR] Failed to save plugin settings: could not write " },
        { "theme_state.txt", [] (const juce::File& f) { return ThemeStateFile (f).write (true); },
          "[ERROR] Failed to save the theme: could not write " },
        { "login_state.txt", [] (const juce::File& f) { return SessionFiles (f).writeLoginState (1700000000000); },
          "[ERROR] Failed to save the login state: could not write " },
        { "cached_tier.txt", [] (const juce::File& f) { return SessionFiles (f).writeCachedTier ("pro"); },
          "[ERROR] Failed to save the cached tier: could not write " },
        { "folder_prefs.txt", [] (const juce::File& f) { return folderprefs::save (f.getChildFile ("folder_prefs.txt"), {}); },
          "[ERROR] Failed to save folder preferences: could not write " },
        { "folder_prefs.txt", [] (const juce::File& f) { return pages::projectlistsort::save (f.getChildFile ("folder_prefs.txt"), false); },
          "[ERROR] Failed to save the project list order: could not write " },
    };

    for (const auto& c : cases)
    {
        TempFolder temp;
        ASSERT_TRUE (temp.root.createDirectory());
        const auto file = temp.root.getChildFile (c.file);
        const std::string before = "what the file held\r\n";
        ASSERT_TRUE (file.replaceWithData (before.data(), before.size()));
        const testsupport::LogReader log;

        bool written = true;
        {
            const wholefile::ScopedWriteSinkForTests full (juce::File ("/dev/full"));
            written = c.write (temp.root);
        }

        EXPECT_FALSE (written) << c.file;
        EXPECT_EQ (wholefile::read (file).bytes, before) << c.file;
        // Other test processes log to the same file: their lines name their own folders.
        EXPECT_EQ (log.linesContaining (c.logged + file.getFullPathName().toStdString()).size(), 1u) << c.file << "\n" << log.text();
        EXPECT_EQ (temp.root.getNumberOfChildFiles (juce::File::findFiles), 1) << c.file << ": a temporary was left";
    }
}
} // namespace
#endif
