#pragma once

#include "ScopeRows.h"

#include <juce_core/juce_core.h>

#include <string>

namespace filemanager
{
/** "0 MB", "12.3 MB", "1024 MB", "1 GB", "1.5 GB". */
juce::String formatStorageAmount (double megabytes);

/** A project folder's text: the amount, " – " and the role with a capital. */
juce::String formatProjectStorage (double megabytes, const std::string& role);

/** What a row shows of storage: the total of a scope root's files; for a
    project folder its files' total (the backend's figure before they are
    listed) and the user's role; nothing for any other row. */
juce::String storageTextOf (const ScopeRows& rows, FileTreeItem* row);
} // namespace filemanager
