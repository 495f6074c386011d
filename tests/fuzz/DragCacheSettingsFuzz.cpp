// The drag cache's settings.txt as anything may have left it: the limit read
// is a positive whole number of megabytes within 32 bits, a cache that was
// already open (another host process) takes the file as it holds it now, and
// what the cache writes back reads back the same.

#include "DragCache.h"
#include "FuzzCheck.h"

#include <limits>

namespace
{
const juce::File& folder()
{
    static const juce::File f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getChildFile ("quillmere-fuzz-dragcache-settings-" + juce::String (juce::Time::currentTimeMillis()));
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    folder().createDirectory();
    DragCache running (folder());   // opened over what the last input left
    const auto file = folder().getChildFile ("settings.txt");
    fuzz::require (file.replaceWithData (data, size), "the settings file can be written");

    juce::int64 maxBytes = DragCache::defaultMaxBytes;
    bool persist = false;
    DragCache::parseSettings (file.loadFileAsString(), maxBytes, persist);
    fuzz::require (maxBytes > 0 && maxBytes % 1048576 == 0, "the limit is whole megabytes");
    fuzz::require (maxBytes <= (juce::int64) std::numeric_limits<int>::max() << 20, "the limit fits the file's 32 bits");
    fuzz::require (running.getMaxCacheBytes() == maxBytes && running.getPersistOnLogout() == persist,
                   "an open cache takes the file as it holds it now");

    {
        DragCache cache (folder());
        fuzz::require (cache.getMaxCacheBytes() == maxBytes && cache.getPersistOnLogout() == persist, "the file reads as its text");
        cache.setPersistOnLogout (persist);
    }
    DragCache reread (folder());
    fuzz::require (reread.getMaxCacheBytes() == maxBytes && reread.getPersistOnLogout() == persist,
                   "saved settings read back the same");
    return 0;
}
