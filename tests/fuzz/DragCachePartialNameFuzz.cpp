// File names found in the drag cache's folder: a load removes a file only
// when its name has the form of a copy under way, a hidden plain name of
// that folder, and never the name of a cached copy.

#include "DragCache.h"
#include "FuzzCheck.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string name (reinterpret_cast<const char*> (data), size);
    const std::string suffix = ".partial";

    if (DragCache::isPartialCopyName (name))
    {
        fuzz::require (name.size() > suffix.size() && name.front() == '.'
                           && name.compare (name.size() - suffix.size(), suffix.size(), suffix) == 0,
                       "a hidden .partial file");
        fuzz::require (std::none_of (name.begin(), name.end(), [] (char c)
                       {
                           const auto b = static_cast<unsigned char> (c);
                           return b < 0x20 || b == 0x7f || c == '/' || c == '\\' || c == ':';
                       }),
                       "a plain name right in the folder");
    }

    // Whatever the key, its cached copy is never taken for a partial one,
    // and the file its copy is written to always is.
    for (const auto* extension : { ".wav", "" })
    {
        const auto cached = DragCache::makeCacheFileName (name, extension);
        fuzz::require (! DragCache::isPartialCopyName (cached), "a cached copy is never removed");
        fuzz::require (DragCache::isPartialCopyName ("." + cached + "." + juce::Uuid().toString().toStdString() + suffix),
                       "a copy's partial file is recognised");
    }
    return 0;
}
