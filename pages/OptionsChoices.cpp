/*
 * Maps each drop-down item id, counted from 1, to the value it stands for and back, and formats
 * the cache line. The ItemFor functions round a value up to the next item. Any id the ForItem
 * switches do not list, such as 0 for no selection, gives the default value: 21, 500 MiB or 7.
 */
#include "OptionsChoices.h"

namespace OptionsChoices
{
namespace
{
// Sizes are in binary megabytes of 1048576 bytes.
constexpr juce::int64 mebibyte = 1048576;
} // namespace

int rowHeightItemFor (int rowHeight)
{
    // A height between items selects the one above, so 20 gives item 2 (21).
    if (rowHeight <= 18) return 1;
    if (rowHeight <= 21) return 2;
    if (rowHeight <= 26) return 3;
    return 4;
}

int rowHeightForItem (int itemId)
{
    switch (itemId)
    {
        case 1:  return 18;
        case 3:  return 26;
        case 4:  return 32;
        default: return 21;
    }
}

int cacheSizeItemFor (juce::int64 maxBytes)
{
    // Each bound lies one mebibyte past its item's own value, so exactly 100, 250, 500 or 1024 MiB
    // selects that item, and 150 MiB selects item 2 (250).
    if (maxBytes < 101 * mebibyte)  return 1;
    if (maxBytes < 251 * mebibyte)  return 2;
    if (maxBytes < 501 * mebibyte)  return 3;
    if (maxBytes < 1025 * mebibyte) return 4;
    return 5;
}

juce::int64 cacheBytesForItem (int itemId)
{
    switch (itemId)
    {
        case 1:  return 100 * mebibyte;
        case 2:  return 250 * mebibyte;
        case 4:  return 1024 * mebibyte;
        case 5:  return 2048 * mebibyte;
        default: return 500 * mebibyte;
    }
}

int cleanupDaysItemFor (int days)
{
    if (days <= 1)  return 1;
    if (days <= 3)  return 2;
    if (days <= 7)  return 3;
    if (days <= 14) return 4;
    return 5;
}

int cleanupDaysForItem (int itemId)
{
    switch (itemId)
    {
        case 1:  return 1;
        case 2:  return 3;
        case 4:  return 14;
        case 5:  return 30;
        default: return 7;
    }
}

juce::String cacheInfoText (juce::int64 totalBytes, int entryCount)
{
    // Below one mebibyte the size is shown in KB with one decimal, so 1536 bytes gives "1.5 KB".
    const auto size = totalBytes >= mebibyte ? juce::String (static_cast<double> (totalBytes) / static_cast<double> (mebibyte), 1) + " MB"
                                             : juce::String (static_cast<double> (totalBytes) / 1024.0, 1) + " KB";

    // Only exactly one entry reads "file"; zero reads "0 files".
    return "Current cache: " + size + " (" + juce::String (entryCount) + (entryCount == 1 ? " file)" : " files)");
}
} // namespace OptionsChoices
