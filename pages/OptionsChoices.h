#pragma once

#include <juce_core/juce_core.h>

/** The Options page's drop-down items and the values they stand for, both
    ways, and its cache line. A value stored elsewhere (plugin_settings.txt,
    the drag cache's own settings) may lie between the items: it selects the
    nearest item above it and keeps its value until the user picks one.
    Pure functions; any thread. */
namespace OptionsChoices
{
/** "Small" 18, "Medium (default)" 21, "Large" 26, "Extra Large" 32. */
int rowHeightItemFor (int rowHeight);
int rowHeightForItem (int itemId);

/** "100 MB" to "2 GB", in bytes. */
int cacheSizeItemFor (juce::int64 maxBytes);
juce::int64 cacheBytesForItem (int itemId);

/** "1 day" to "30 days". */
int cleanupDaysItemFor (int days);
int cleanupDaysForItem (int itemId);

/** "Current cache: 1.5 KB (1 file)" and the like. */
juce::String cacheInfoText (juce::int64 totalBytes, int entryCount);
} // namespace OptionsChoices
