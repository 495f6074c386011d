/*
 * Maps an entry's name to a copy in the cache folder and compares the copy's current size and
 * modification time (its stamp) with the recorded one, to decide whether a hit may use it.
 */
#include "DragCacheStamps.h"

#include "FileStamp.h"

DragCacheStamps::DragCacheStamps (juce::File cacheFolder)
    : folder (std::move (cacheFolder))
{
}

juce::File DragCacheStamps::copyOf (const std::string& localFile) const
{
    return folder.getChildFile (juce::String::fromUTF8 (localFile.c_str()));
}

std::optional<DragCacheCopyStamp> DragCacheStamps::stampOf (const juce::File& copy)
{
    const auto stamp = platform::readFileStamp (copy.getFullPathName().toStdString());
    if (! stamp)
        return std::nullopt;
    return DragCacheCopyStamp { stamp->sizeBytes, stamp->modifiedNs / 1000 };
}

int DragCacheStamps::fillMissing (DragCacheEntries& entries) const
{
    int filled = 0;
    for (auto& [key, entry] : entries)
    {
        if (! entry.stamp)
        {
            // Counted even when no file is there and the stamp stays empty.
            entry.stamp = stampOf (copyOf (entry.localFile));
            ++filled;
        }
    }
    return filled;
}

DragCacheStamps::CopyState DragCacheStamps::stateOf (const DragCacheEntry& entry, juce::int64 nowMs) const
{
    if (entry.obsolete)
        return CopyState::none;

    const auto copy = copyOf (entry.localFile);
    if (! copy.existsAsFile())
        return CopyState::gone;

    // An entry still without a stamp counts as changed.
    if (! entry.stamp || stampOf (copy) != entry.stamp)
        return CopyState::changed;

    // With touchEveryMs at 600000, a copy last written 700000 ms before nowMs is asStoredLongAgo.
    return entry.stamp->modifiedUs / 1000 < nowMs - touchEveryMs ? CopyState::asStoredLongAgo : CopyState::asStored;
}

std::optional<DragCacheCopyStamp> DragCacheStamps::touch (const juce::File& copy)
{
    copy.setLastModificationTime (juce::Time::getCurrentTime());
    return stampOf (copy);
}
