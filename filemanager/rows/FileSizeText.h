#pragma once

#include <juce_core/juce_core.h>

/** A file's size as rows show it: "1023 B", "1.5 KB", "1.0 MB", "2.3 GB". */
juce::String formatFileSize (juce::int64 bytes);
