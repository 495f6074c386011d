// The drag cache's manifest.json as anything may have left it: only entries
// named the way the cache names its own copies survive, with a stamp only
// when both its numbers are there; a cache that was already open (another
// host process) counts what the file holds now; after the load no copy in
// the folder is left uncounted, and clearing the cache never deletes a file
// that is not such a copy.

#include "DragCache.h"
#include "DragCacheNames.h"
#include "FuzzCheck.h"

namespace
{
const juce::File& root()
{
    static const juce::File f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getChildFile ("quillmere-fuzz-dragcache-manifest-" + juce::String (juce::Time::currentTimeMillis()));
    return f;
}

/** Files of the folder named as the cache names its copies. */
int copiesIn (const juce::File& folder)
{
    int count = 0;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        count += dragdrop::cachenames::isCopyName (f.getFileName().toStdString()) ? 1 : 0;
    return count;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The text as the cache reads the file: not UTF-8 throughout, it is read as the file reader reads it.
    const auto text = dragdrop::cachefiles::textOf (std::string (reinterpret_cast<const char*> (data), size));

    const auto entries = DragCache::parseManifest (text);
    for (const auto& [key, entry] : entries)
    {
        fuzz::require (DragCache::isOwnFileName (key, entry.localFile), "only the cache's own names");
        fuzz::require (entry.localFile.find_first_of ("/\\:") == std::string::npos, "a plain file name");
        fuzz::require (entry.sizeBytes >= 0, "no negative size");
        fuzz::require (! entry.stamp || entry.stamp->bytes >= 0, "no negative copy size");
    }

    const auto folder = root().getChildFile ("cache");
    const auto inside = folder.getChildFile ("keep.me");
    const auto outside = root().getChildFile ("keep.me");
    folder.createDirectory();
    fuzz::require (inside.replaceWithText ("x") && outside.replaceWithText ("x"), "the bystanders can be written");
    DragCache running (folder);   // opened over what the last input left: a cleared cache
    fuzz::require (folder.getChildFile ("manifest.json").replaceWithData (data, size), "the manifest can be written");
    fuzz::require (running.getEntryCount() == static_cast<int> (entries.size()), "an open cache counts what the file holds now");

    // Copies of keys the seeds name, and one no text can name by its key.
    for (const auto* name : { "0541574baa4fe3c7.wav", "84222325000001b3", "0123456789abcdef.wav" })
        fuzz::require (folder.getChildFile (name).replaceWithText ("copy"), "the copies can be written");

    DragCache cache (folder);
    fuzz::require (cache.getEntryCount() <= static_cast<int> (entries.size()), "no more entries than the text names");
    fuzz::require (copiesIn (folder) == cache.getEntryCount(), "no copy is left uncounted");
    fuzz::require (! folder.getChildFile ("0123456789abcdef.wav").exists(), "a copy no entry names goes");
    cache.clearAll();
    fuzz::require (inside.existsAsFile() && outside.existsAsFile(), "clearing deletes only the cache's copies");
    fuzz::require (copiesIn (folder) == 0, "clearing deletes every copy");
    fuzz::require (DragCache (folder).getEntryCount() == 0, "the cleared manifest reads empty");
    return 0;
}
