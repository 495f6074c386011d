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

bool TempDragCleanup::isPerDragFolderName (const juce::String& name)
{
    return name.length() == 21 && name.startsWith ("drag-")
        && name.substring (5).containsOnly ("0123456789abcdef");
}

namespace
{
/** Ages out one own file: kept, deleted or skipped. */
void ageOut (const juce::File& file, juce::int64 cutOff, TempDragCleanup::Result& result)
{
    if (! file.existsAsFile() || ! TempDragCleanup::isOwnFileName (file.getFileName()))
    {
        ++result.skipped;
        return;
    }

    const auto modified = file.getLastModificationTime().toMilliseconds();
    if (modified <= 0)
    {
        ++result.skipped;   // unreadable: left for a later page
        return;
    }

    if (modified >= cutOff)
        ++result.kept;
    else if (file.deleteFile())
        ++result.deleted;
    else
        ++result.skipped;
}

bool isEmptyFolder (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 0;
}

/** Whether a folder is empty and has stood unchanged since before the
    cut-off (a folder's modification time moves whenever an entry is made or
    removed in it). A newer empty folder may be a drag's whose fetch, in this
    or another instance, is about to write its file into it: between its
    download's attempts, or while it asks for a read grant. */
bool emptySinceBefore (const juce::File& folder, juce::int64 cutOff)
{
    const auto modified = folder.getLastModificationTime().toMilliseconds();
    return modified > 0 && modified < cutOff && isEmptyFolder (folder);
}

/** The files of one drag's folder: only files directly inside it, never a
    link or a subfolder. The folder goes once this run has aged out the last
    of them, or once it has stood empty since before the cut-off. */
void ageOutPerDragFolder (const juce::File& folder, juce::int64 cutOff, TempDragCleanup::Result& result)
{
    const auto deletedBefore = result.deleted;
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
    {
        if (isLink (entry) || entry.isDirectory())
            ++result.skipped;
        else
            ageOut (entry, cutOff, result);
    }

    const bool emptiedNow = result.deleted > deletedBefore && isEmptyFolder (folder);
    if ((emptiedNow || emptySinceBefore (folder, cutOff)) && folder.deleteFile())
        ++result.foldersRemoved;
}
} // namespace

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
            if (isPerDragFolderName (entry.getFileName()))
                ageOutPerDragFolder (entry, cutOff, result);
            else if (emptySinceBefore (entry, cutOff) && entry.deleteFile())
                ++result.foldersRemoved;
            continue;
        }

        ageOut (entry, cutOff, result);
    }

    if (result.deleted > 0 || result.kept > 0)
        Logger::getInstance().info ("Temp drag cleanup: deleted " + std::to_string (result.deleted)
                                    + " file(s) older than " + std::to_string (days) + " day(s), kept "
                                    + std::to_string (result.kept) + " recent file(s)");
    return result;
}
} // namespace filemanager
