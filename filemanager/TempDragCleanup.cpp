#include "TempDragCleanup.h"

#include "Logger.h"

namespace filemanager
{
namespace
{
constexpr juce::int64 msPerDay = juce::int64 { 86400 } * 1000;

bool isLink (const juce::File& entry)
{
    // On Windows this is any reparse point: junctions as well as links.
    return entry.isSymbolicLink();
}
} // namespace

juce::File TempDragCleanup::dragFolderIn (const juce::File& tempRoot)
{
    return tempRoot.getChildFile ("quelby_drag");
}

bool TempDragCleanup::isOwnFileName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name.contains ("..") || name.containsAnyOf ("/\\"))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;

    return true;
}

TempDragCleanup::Result TempDragCleanup::run (const juce::File& dragFolder, int days, juce::int64 nowMs)
{
    Result result;

    if (! dragFolder.isDirectory() || isLink (dragFolder))
        return result;

    const auto cutOff = nowMs - static_cast<juce::int64> (days) * msPerDay;

    for (const auto& entry : dragFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
    {
        if (isLink (entry))
        {
            ++result.skipped;
            continue;
        }

        if (entry.isDirectory())
        {
            const bool empty = entry.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 0;
            if (empty && entry.deleteFile())
                ++result.foldersRemoved;
            continue;
        }

        if (! entry.existsAsFile() || ! isOwnFileName (entry.getFileName()))
        {
            ++result.skipped;
            continue;
        }

        const auto modified = entry.getLastModificationTime().toMilliseconds();
        if (modified <= 0)
        {
            ++result.skipped;   // unreadable: left for a later page
            continue;
        }

        if (modified >= cutOff)
            ++result.kept;
        else if (entry.deleteFile())
            ++result.deleted;
        else
            ++result.skipped;
    }

    if (result.deleted > 0 || result.kept > 0)
        Logger::getInstance().info ("Temp drag cleanup: deleted " + std::to_string (result.deleted)
                                    + " file(s) older than " + std::to_string (days) + " day(s), kept "
                                    + std::to_string (result.kept) + " recent file(s)");
    return result;
}
} // namespace filemanager
