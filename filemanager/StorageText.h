#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace filemanager
{
/** "0 MB", "12.3 MB", "1024 MB", "1 GB", "1.5 GB". */
juce::String formatStorageAmount (double megabytes);

/** A project folder's text: the amount, " – " and the role with a capital. */
juce::String formatProjectStorage (double megabytes, const std::string& role);
} // namespace filemanager
