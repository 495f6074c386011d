#pragma once

#include "AliveFlag.h"
#include "DialogService.h"
#include "DragCache.h"
#include "PluginSettingsText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

struct PageServices;

/** The "Options" tab: file-list row height, the saved window size, the drag
    cache's limit, whether it survives logout and emptying it, and the
    clean-up of the temporary drag folder. Built on what the editor's
    opening read just before (plugin_settings.txt by the editor, the drag
    cache's settings.txt and manifest.json by the Files page's trim):
    building reads no file. Whenever the page is shown it reads each of the
    three files once again and shows what they hold, since another host
    process may have changed them. Each change writes only its own setting
    onto its file (the user is told when that failed: "Not saved" beside
    the window size, a box for the others, after which the cache's controls
    show what its file holds). The page stores values and calls the editor
    back, and never resizes anything itself.

    Controls carry component ids ("rowHeight", "saveSize", "resetSize",
    "cacheSize", "keepCache", "clearCache", "autoDelete", "cleanupDays",
    "cacheInfo", "windowSizeStatus") so tests can find them.

    Owned by the editor's tab component; message thread only. The clear-cache
    question answered after the page went does nothing. */
class OptionsView : public juce::Component
{
public:
    /** Keeps the services' dialog service. cache is the drag cache whose
        settings the page edits; settingsFolder holds plugin_settings.txt.
        Tests pass their own. */
    explicit OptionsView (const PageServices& services);
    OptionsView (const PageServices& services, DragCache& cache, const juce::File& settingsFolder);
    ~OptionsView() override;

    void setTheme (bool dark);

    /** Sets the line with the drag cache's size and number of files, both
        from one read of its manifest. */
    void refreshCacheInfo();

    /** The editor window's size in the host window's pixels, as the host
        last gave it: what "Save Current Size" stores, because the editor
        reads the saved size in that unit. Until it is told, the page stores
        its top-level component's size (outside a host there is one unit). */
    void setHostWindowSize (int width, int height);

    /** Called after the row height changed and after a reset to the defaults;
        the editor then lays the file tree out again and applies the saved
        window size. */
    std::function<void()> onLayoutChanged;

    /** Called by "Reset to Default" before onLayoutChanged. */
    std::function<void()> onResetToDefault;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Heading
    {
        juce::String title;
        int y = 0;
    };

    /** Sets every control from the plug-in settings in memory and the drag
        cache's settings given, without notification, so no handler runs. */
    void showSettings (const DragCacheSettings::Values& cacheSettings);
    void showCacheInfo (const DragCache::Figures& figures);

    /** Tells the user the drag cache's settings.txt was not written, and
        shows what it holds. */
    void sayCacheSettingsNotSaved();

    void changeRowHeight();
    void saveWindowSize();
    void resetWindowSize();
    void changeCacheLimit();
    void changeKeepCache();
    void clearCache();
    void changeAutoDelete();
    void changeCleanupDays();

    /** Writes the one changed setting onto plugin_settings.txt; whether it was written. */
    bool save (pluginsettings::Setting changed);

    /** The same, telling the user in a box when the file was not written. */
    void saveOrSayNot (pluginsettings::Setting changed);

    std::shared_ptr<ui::DialogService> dialogs;
    DragCache& cache;
    const juce::File settingsFolder;
    const AliveFlag alive = makeAliveFlag();
    bool darkMode = false;
    std::optional<juce::Point<int>> hostWindowSize;

    std::array<Heading, 3> headings { { { "Appearance" }, { "Cache Management" }, { "Temp File Cleanup" } } };

    juce::Label titleLabel, subtitleLabel;
    juce::Label rowHeightLabel, windowSizeLabel, windowSizeStatus;
    juce::Label cacheInfoLabel, cacheSizeLabel, cleanupDaysLabel;
    juce::ComboBox rowHeightBox, cacheSizeBox, cleanupDaysBox;
    juce::TextButton saveSizeButton { "Save Current Size" }, resetSizeButton { "Reset to Default" };
    juce::TextButton clearCacheButton { "Clear Cache" };
    juce::ToggleButton keepCacheToggle { "Keep cache after logout" };
    juce::ToggleButton autoDeleteToggle { "Auto-delete drag temp files on startup" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionsView)
};
