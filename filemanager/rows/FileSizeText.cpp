/*
 * Formats a byte count with 1024-based units and one decimal above bytes; for example, 1536 bytes
 * gives 1536 / 1024 = 1.5 KB.
 */
#include "FileSizeText.h"

juce::String formatFileSize (juce::int64 bytes)
{
    constexpr double kb = 1024.0, mb = 1048576.0, gb = 1073741824.0;
    const auto value = static_cast<double> (bytes);

    if (bytes < 1024)
        return juce::String (bytes) + " B";
    if (bytes < 1048576)
        return juce::String (value / kb, 1) + " KB";
    if (bytes < 1073741824)
        return juce::String (value / mb, 1) + " MB";
    return juce::String (value / gb, 1) + " GB";
}
