/*
 * Shows and edits the plug-in's row height, saved window size, drag cache limits and temp
 * clean-up. The constructor fills every control from settings already read, then attaches the
 * handlers. visibilityChanged reads plugin_settings.txt and the cache's settings again each time
 * the page appears. Each handler puts its value into the global PluginSettings or the DragCache,
 * saves only that setting and logs it. A failed write brings a warning box, a status line, or for
 * the cache the file's values shown again. Layout changes call onLayoutChanged, and the alive flag
 * lowered in the destructor stops a late clear-cache answer.
 */
#include "OptionsView.h"

#include "AppDataDirectory.h"
#include "DragCache.h"
#include "Logger.h"
#include "OptionsChoices.h"
#include "PageServices.h"
#include "PluginSettings.h"

using Icon = ui::DialogService::Icon;

namespace
{
// These are the values "Reset to Default" writes; the editor applies them through onLayoutChanged.
constexpr int defaultWindowWidth = 500;
constexpr int defaultWindowHeight = 700;

// Reads the globals at call time, so it shows whatever the last assignment left, whether saved or
// not.
juce::String sizeText()
{
    return juce::String (PluginSettings::windowWidth) + "x" + juce::String (PluginSettings::windowHeight);
}

void log (const juce::String& text)
{
    Logger::getInstance().info (text.toStdString());
}

// Sets the text and a plain font; a caller that wants bold sets the font again afterwards.
void setUpLabel (juce::Label& label, const juce::String& text, float height)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height));
}

} // namespace

// Uses the process-wide drag cache and the app data folder; the other constructor lets tests pass
// their own.
OptionsView::OptionsView (const PageServices& services)
    : OptionsView (services, DragCache::getInstance(), getAppDataDirectory())
{
}

OptionsView::OptionsView (const PageServices& services, DragCache& dragCache, const juce::File& folder)
    : dialogs (services.dialogs), cache (dragCache), settingsFolder (folder)
{
    JUCE_ASSERT_MESSAGE_THREAD

    setUpLabel (titleLabel, "Options", 20.0f);
    // Replaces the plain font setUpLabel just set with a bold one of the same height.
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centred);
    setUpLabel (subtitleLabel, "Preferences and accessibility settings", 13.0f);
    subtitleLabel.setJustificationType (juce::Justification::centred);

    setUpLabel (rowHeightLabel, "File list row height:", 13.0f);
    // Item ids start at 1, the numbering the OptionsChoices mappings use; the two boxes below
    // start the same way.
    rowHeightBox.addItemList ({ "Small", "Medium (default)", "Large", "Extra Large" }, 1);

    setUpLabel (windowSizeLabel, "Window size:", 13.0f);
    setUpLabel (windowSizeStatus, {}, 12.0f);

    setUpLabel (cacheInfoLabel, {}, 13.0f);
    setUpLabel (cacheSizeLabel, "Maximum cache size:", 13.0f);
    cacheSizeBox.addItemList ({ "100 MB", "250 MB", "500 MB", "1 GB", "2 GB" }, 1);

    setUpLabel (cleanupDaysLabel, "Delete files older than:", 13.0f);
    cleanupDaysBox.addItemList ({ "1 day", "3 days", "7 days (default)", "14 days", "30 days" }, 1);

    // The settings and figures as the editor's opening read them just
    // before: no file is read again for a page that is not shown yet.
    showSettings (cache.getKnownSettings());

    // Handlers only after every state above is set, so none runs now.
    rowHeightBox.onChange = [this] { changeRowHeight(); };
    saveSizeButton.onClick = [this] { saveWindowSize(); };
    resetSizeButton.onClick = [this] { resetWindowSize(); };
    cacheSizeBox.onChange = [this] { changeCacheLimit(); };
    keepCacheToggle.onClick = [this] { changeKeepCache(); };
    clearCacheButton.onClick = [this] { clearCache(); };
    autoDeleteToggle.onClick = [this] { changeAutoDelete(); };
    cleanupDaysBox.onChange = [this] { changeCleanupDays(); };

    // Gives each control its id and makes it visible in one pass; the ids are the ones tests look
    // up.
    const std::initializer_list<std::pair<juce::Component*, const char*>> children {
        { &titleLabel, "title" }, { &subtitleLabel, "subtitle" },
        { &rowHeightLabel, "rowHeightLabel" }, { &rowHeightBox, "rowHeight" },
        { &windowSizeLabel, "windowSizeLabel" }, { &saveSizeButton, "saveSize" }, { &resetSizeButton, "resetSize" },
        { &windowSizeStatus, "windowSizeStatus" },
        { &cacheInfoLabel, "cacheInfo" }, { &cacheSizeLabel, "cacheSizeLabel" }, { &cacheSizeBox, "cacheSize" },
        { &keepCacheToggle, "keepCache" }, { &clearCacheButton, "clearCache" },
        { &autoDeleteToggle, "autoDelete" }, { &cleanupDaysLabel, "cleanupDaysLabel" }, { &cleanupDaysBox, "cleanupDays" } };

    for (const auto& [child, id] : children)
    {
        child->setComponentID (id);
        addAndMakeVisible (child);
    }

    // Uses the figures from the last manifest read, not a fresh one, so building the page touches
    // no file.
    showCacheInfo (cache.getKnownFigures());
    // Starts in light colours until setTheme is called with true.
    setTheme (false);
}

OptionsView::~OptionsView()
{
    // Lowers the flag the clear-cache question's callback checks, so an answer that arrives after
    // destruction does nothing instead of touching this page.
    alive->store (false);
}

//==============================================================================
bool OptionsView::save (pluginsettings::Setting changed)
{
    // A failed write is logged where it happens; the new value holds in
    // this process until the file is read again.
    return savePluginSettings (settingsFolder, { changed });
}

// Only plug-in settings go through here. The cache's own settings report a failure through
// sayCacheSettingsNotSaved instead.
void OptionsView::saveOrSayNot (pluginsettings::Setting changed)
{
    if (! save (changed))
        dialogs->showMessage (Icon::warning, "Settings Not Saved",
                              "plugin_settings.txt could not be written: the change is not kept. This page and the next plug-in window show the settings the file holds.");
}

void OptionsView::changeRowHeight()
{
    // Selected id 3 gives 26 px.
    PluginSettings::rowHeight = OptionsChoices::rowHeightForItem (rowHeightBox.getSelectedId());
    saveOrSayNot (pluginsettings::Setting::rowHeight);
    log ("Row height changed to " + juce::String (PluginSettings::rowHeight) + " px");

    // The callback runs whether or not the file was written.
    if (onLayoutChanged)
        onLayoutChanged();
}

void OptionsView::saveWindowSize()
{
    // The editor window's size as it is; the range is checked when the file
    // is read, so a size below the minimum is written but never applied.
    // Stored in host pixels, the unit the editor reads it in: the window's
    // own size is in logical pixels, smaller by the display's scale, and
    // storing that would shrink every later editor by the scale on each save.
    if (hostWindowSize.has_value())
    {
        PluginSettings::windowWidth = hostWindowSize->x;
        PluginSettings::windowHeight = hostWindowSize->y;
    }
    else if (auto* window = getTopLevelComponent())
    {
        // Without a host size, the top-level window's own size is used. With no top-level
        // component the globals keep their old values, and those are saved.
        PluginSettings::windowWidth = window->getWidth();
        PluginSettings::windowHeight = window->getHeight();
    }

    // "Saved" only when the file holds the size: it is what later editors open at.
    const auto saved = save (pluginsettings::Setting::windowSize);
    // Shows the values now in memory, e.g. "Saved (500x700)", or "Not saved (...)" after a failed
    // write.
    windowSizeStatus.setText ((saved ? "Saved (" : "Not saved (") + sizeText() + ")", juce::dontSendNotification);
    log ((saved ? "Window size saved: " : "Window size not saved: ") + sizeText());
}

void OptionsView::setHostWindowSize (int width, int height)
{
    // Only stored here; it is read at the next "Save Current Size".
    hostWindowSize = juce::Point<int> (width, height);
}

void OptionsView::resetWindowSize()
{
    // Unlike the other plug-in settings, a failed write here shows only in the status line, not in
    // a box.
    PluginSettings::windowWidth = defaultWindowWidth;
    PluginSettings::windowHeight = defaultWindowHeight;
    const auto saved = save (pluginsettings::Setting::windowSize);

    windowSizeStatus.setText ((saved ? "Reset (" : "Reset, not saved (") + sizeText() + ")", juce::dontSendNotification);
    log ("Window size reset to default: " + sizeText());

    // onResetToDefault runs before onLayoutChanged, so the reset work is done before the layout
    // and the saved size are applied.
    if (onResetToDefault)
        onResetToDefault();
    if (onLayoutChanged)
        onLayoutChanged();
}

void OptionsView::changeCacheLimit()
{
    // Item 4 gives 1024 MiB, and the log divides back to print "1024 MB".
    const auto limit = OptionsChoices::cacheBytesForItem (cacheSizeBox.getSelectedId());
    // A false result counts as the cache's settings not written: the controls return to the file's
    // values and a box is shown.
    if (cache.setMaxCacheBytes (limit))
        log ("Cache limit changed to " + juce::String (limit / 1048576) + " MB");
    else
        sayCacheSettingsNotSaved();
    // Refreshed on both branches from a fresh read of the cache's figures.
    refreshCacheInfo();
}

void OptionsView::changeKeepCache()
{
    // Unlike a change of the limit, this change does not refresh the cache line.
    const auto keep = keepCacheToggle.getToggleState();
    if (cache.setPersistOnLogout (keep))
        log (juce::String ("Cache persist across logout: ") + (keep ? "true" : "false"));
    else
        sayCacheSettingsNotSaved();
}

void OptionsView::sayCacheSettingsNotSaved()
{
    // The cache acts on the file's settings, as every other host process
    // does: the controls show those, not the choice that was not kept.
    showSettings (cache.getKnownSettings());
    dialogs->showMessage (Icon::warning, "Settings Not Saved",
                          "The drag cache's settings.txt could not be written: the change is not kept. This page shows the cache settings the file holds.");
}

void OptionsView::clearCache()
{
    // An empty cache gets an information box and no question.
    const auto count = cache.getEntryCount();
    if (count == 0)
    {
        dialogs->showMessage (Icon::info, "Cache Empty", "The drag cache is already empty.");
        return;
    }

    // Escape answers Cancel (0), and ifAlive drops the answer once the page is destroyed.
    dialogs->askChoice (Icon::question, "Clear Cache", "Delete all " + juce::String (count) + " cached file(s)?",
                        { { "Clear", 1 }, { "Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey) } },
                        ifAlive (alive, [this] (int result)
                        {
                            // Any result other than 1 leaves the cache as it is.
                            if (result != 1)
                                return;
                            cache.clearAll();
                            // Reads the figures again so the line shows the emptied cache.
                            refreshCacheInfo();
                        }));
}

void OptionsView::changeAutoDelete()
{
    // The toggle also enables or disables the days controls, the same way showSettings does.
    PluginSettings::autoCleanupEnabled = autoDeleteToggle.getToggleState();
    cleanupDaysLabel.setEnabled (PluginSettings::autoCleanupEnabled);
    cleanupDaysBox.setEnabled (PluginSettings::autoCleanupEnabled);
    saveOrSayNot (pluginsettings::Setting::autoCleanupEnabled);
    log (juce::String ("Auto-cleanup temp files: ") + (PluginSettings::autoCleanupEnabled ? "enabled" : "disabled"));
}

void OptionsView::changeCleanupDays()
{
    // Selected id 5 gives 30 days; an unknown id gives the default 7.
    PluginSettings::autoCleanupDays = OptionsChoices::cleanupDaysForItem (cleanupDaysBox.getSelectedId());
    saveOrSayNot (pluginsettings::Setting::autoCleanupDays);
    log ("Auto-cleanup days changed to " + juce::String (PluginSettings::autoCleanupDays));
}

void OptionsView::showSettings (const DragCacheSettings::Values& cacheSettings)
{
    rowHeightBox.setSelectedId (OptionsChoices::rowHeightItemFor (PluginSettings::rowHeight), juce::dontSendNotification);
    // A stored limit between items selects the one above: 300 MiB shows "500 MB", while the cache
    // keeps 300 MiB until the user picks an item.
    cacheSizeBox.setSelectedId (OptionsChoices::cacheSizeItemFor (cacheSettings.maxBytes), juce::dontSendNotification);
    keepCacheToggle.setToggleState (cacheSettings.persistOnLogout, juce::dontSendNotification);
    autoDeleteToggle.setToggleState (PluginSettings::autoCleanupEnabled, juce::dontSendNotification);
    cleanupDaysBox.setSelectedId (OptionsChoices::cleanupDaysItemFor (PluginSettings::autoCleanupDays), juce::dontSendNotification);
    cleanupDaysLabel.setEnabled (PluginSettings::autoCleanupEnabled);
    cleanupDaysBox.setEnabled (PluginSettings::autoCleanupEnabled);
}

// Unlike the constructor's use of showCacheInfo, this reads the cache's figures anew.
void OptionsView::refreshCacheInfo()
{
    JUCE_ASSERT_MESSAGE_THREAD
    showCacheInfo (cache.getFigures());
}

void OptionsView::showCacheInfo (const DragCache::Figures& figures)
{
    cacheInfoLabel.setText (OptionsChoices::cacheInfoText (figures.totalBytes, figures.entryCount), juce::dontSendNotification);
}

//==============================================================================
void OptionsView::setTheme (bool dark)
{
    JUCE_ASSERT_MESSAGE_THREAD

    darkMode = dark;
    // Picks the dark or the light ARGB value of each pair passed to it.
    const auto colour = [dark] (juce::uint32 darkValue, juce::uint32 lightValue) { return juce::Colour (dark ? darkValue : lightValue); };

    titleLabel.setColour (juce::Label::textColourId, colour (0xffffffff, 0xff000000));
    // The secondary labels share one grey text colour for each theme.
    for (auto* label : { &subtitleLabel, &rowHeightLabel, &windowSizeLabel, &windowSizeStatus,
                         &cacheInfoLabel, &cacheSizeLabel, &cleanupDaysLabel })
        label->setColour (juce::Label::textColourId, colour (0xffd3d3d3, 0xff555555));

    for (auto* toggle : { &keepCacheToggle, &autoDeleteToggle })
    {
        toggle->setColour (juce::ToggleButton::textColourId, colour (0xffd3d3d3, 0xff555555));
        toggle->setColour (juce::ToggleButton::tickColourId, colour (0xff5ec4d4, 0xff4a90d9));
        // The box outline of an unticked toggle: the framework's default is
        // near white, which vanishes on the light page.
        toggle->setColour (juce::ToggleButton::tickDisabledColourId, colour (0xff9a9a9a, 0xff707070));
    }

    for (auto* button : { &saveSizeButton, &resetSizeButton, &clearCacheButton })
    {
        button->setColour (juce::TextButton::buttonColourId, colour (0xff3a4048, 0xffe8e8e8));
        button->setColour (juce::TextButton::buttonOnColourId, colour (0xff4a5058, 0xffd8d8d8));
        button->setColour (juce::TextButton::textColourOffId, colour (0xfff0f0f0, 0xff333333));
    }

    for (auto* box : { &rowHeightBox, &cacheSizeBox, &cleanupDaysBox })
    {
        box->setColour (juce::ComboBox::backgroundColourId, colour (0xff3a4048, 0xfff5f5f5));
        box->setColour (juce::ComboBox::textColourId, colour (0xfff0f0f0, 0xff333333));
        box->setColour (juce::ComboBox::outlineColourId, colour (0xff555555, 0xffcccccc));
    }

    // paint fills the background according to darkMode, so a repaint is needed for the new colours
    // to show.
    repaint();
}

void OptionsView::visibilityChanged()
{
    // Hiding the page reads nothing; only showing it does.
    if (! isVisible())
        return;

    // Another host process may have changed a setting or the cache since
    // this page was built: what it shows is what the files hold now, each
    // read once.
    loadPluginSettings (settingsFolder);
    // The plug-in settings are loaded first so that showSettings reads fresh globals. getSettings,
    // unlike the constructor's getKnownSettings, is the cache's fresh read.
    showSettings (cache.getSettings());
    // The cache line also gets fresh figures.
    refreshCacheInfo();
}

void OptionsView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (darkMode ? 0xff1e1e1e : 0xffffffff));

    const juce::Font font (12.0f, juce::Font::bold);
    g.setFont (font);
    const auto width = getWidth();
    const auto middle = width / 2;

    for (const auto& heading : headings)
    {
        // A heading's y stays 0 until resized sets it, so nothing is drawn before the first
        // layout.
        if (heading.y <= 0)
            continue;

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, heading.title, 0.0f, 0.0f);
        // Half the title's measured width, rounded up first: a title 100.3 pixels wide gives 101 /
        // 2 = 50.
        const auto halfTitle = static_cast<int> (std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth())) / 2;

        g.setColour (juce::Colour (darkMode ? 0xff4a4a4a : 0xffc0c0c0));
        // Each rule runs from 20 px in to 6 px short of the title. Width 500 and half-title 50
        // give rules from 20 to 194 and from 306 to 480.
        g.drawHorizontalLine (heading.y, 20.0f, static_cast<float> (middle - halfTitle - 6));
        g.drawHorizontalLine (heading.y, static_cast<float> (middle + halfTitle + 6), static_cast<float> (width - 20));

        g.setColour (juce::Colour (darkMode ? 0xff999999 : 0xff888888));
        // A 14-pixel box centred on the rule's y, so the title sits in the gap between the two
        // rules.
        g.drawText (heading.title, 20, heading.y - 7, width - 40, 14, juce::Justification::centred);
    }
}

void OptionsView::resized()
{
    // Vertical positions are fixed; only the widths follow the page width.
    const auto w = getWidth();
    titleLabel.setBounds (20, 20, w - 40, 28);
    subtitleLabel.setBounds (20, 56, w - 40, 20);

    // Each heading's y is set here for paint, 20 px above the first control of its group.
    headings[0].y = 88;
    rowHeightLabel.setBounds (20, 108, 150, 26);
    rowHeightBox.setBounds (178, 108, 160, 26);
    windowSizeLabel.setBounds (20, 144, 100, 26);
    saveSizeButton.setBounds (128, 144, 130, 26);
    resetSizeButton.setBounds (266, 144, 120, 26);
    windowSizeStatus.setBounds (128, 174, w - 148, 18);

    headings[1].y = 210;
    cacheInfoLabel.setBounds (20, 230, w - 40, 18);
    cacheSizeLabel.setBounds (20, 258, 150, 26);
    cacheSizeBox.setBounds (178, 258, 120, 26);
    keepCacheToggle.setBounds (20, 294, w - 40, 24);
    clearCacheButton.setBounds (20, 328, 120, 30);

    headings[2].y = 376;
    autoDeleteToggle.setBounds (20, 396, w - 40, 24);
    cleanupDaysLabel.setBounds (20, 430, 150, 26);
    cleanupDaysBox.setBounds (178, 430, 160, 26);
}
