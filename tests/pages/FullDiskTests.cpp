// Every small file the product keeps, written when the disk fills up: the
// write stores nothing, or comes back short without an error; the file
// keeps what it held, no temporary stays beside it, and the writer says it
// failed (false and an error naming the file's purpose).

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

namespace
{
struct WriterCase
{
    const char* file;
    std::function<bool (const juce::File& folder)> write;
    std::string logged;   // followed by the file's path
};

TEST (StoredFiles, AWriteTheDiskCutsShortKeepsEveryFileAndSaysSo)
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

    using Fault = wholefile::ScopedDiskFaultForTests::Fault;
    for (const auto fault : { Fault::noSpace, Fault::shortWrite })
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
                const wholefile::ScopedDiskFaultForTests disk (fault);
                written = c.write (temp.root);
            }

            const auto name = std::string (c.file) + (fault == Fault::noSpace ? ", no space" : ", a short write");
            EXPECT_FALSE (written) << name;
            EXPECT_EQ (wholefile::read (file).bytes, before) << name;
            // Other test processes log to the same file: their lines name their own folders.
            EXPECT_EQ (log.linesContaining (c.logged + file.getFullPathName().toStdString()).size(), 1u) << name << "\n" << log.text();
            EXPECT_EQ (temp.root.getNumberOfChildFiles (juce::File::findFiles), 1) << name << ": a temporary was left";
        }
}
} // namespace
