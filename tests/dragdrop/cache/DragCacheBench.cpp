// Not a test: how long the message thread's calls into the drag cache take
// while a drag's fetch stores a large file into it. For each of onLogout,
// clearAll and evictIfNeeded it starts a store of the file on a thread, waits
// until the copy is under way, then times the call on this thread (which
// stands for the message thread) and the store to its end.
//   dragcache_bench WORK_FOLDER [SIZE_MIB, default 1024]

#include "DragCache.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

bool writeSource (const juce::File& file, juce::int64 mib)
{
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk())
        return false;

    std::vector<char> block (1 << 20);
    juce::Random random (1);
    for (auto& b : block)
        b = static_cast<char> (random.nextInt (256));

    for (juce::int64 i = 0; i < mib; ++i)
        if (! out.write (block.data(), block.size()))
            return false;
    return true;
}

/** True once a file in folder other than the cache's two text files has bytes in it. */
bool copyUnderWay (const juce::File& folder)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileName() != "manifest.json" && file.getFileName() != "settings.txt" && file.getSize() > 0)
            return true;
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: dragcache_bench WORK_FOLDER [SIZE_MIB]\n");
        return 2;
    }

    const juce::File work (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::int64 mib = argc > 2 ? std::atoll (argv[2]) : 1024;
    const auto source = work.getChildFile ("source.bin");
    const auto folder = work.getChildFile ("cache");

    if (! work.createDirectory() || ! writeSource (source, mib))
    {
        std::fprintf (stderr, "cannot write %s\n", source.getFullPathName().toRawUTF8());
        return 1;
    }

    struct Call { const char* name; std::function<void (DragCache&)> run; };
    const Call calls[] = {
        { "none (store alone)", [] (DragCache&) {} },
        { "onLogout",           [] (DragCache& c) { c.onLogout(); } },
        { "clearAll",           [] (DragCache& c) { c.clearAll(); } },
        { "evictIfNeeded",      [] (DragCache& c) { c.evictIfNeeded(); } },
    };

    std::printf ("%lld MiB stored while the call runs\n", (long long) mib);
    std::printf ("%-20s %12s %12s %8s\n", "call", "call ms", "store ms", "entries");
    for (const auto& call : calls)
    {
        folder.deleteRecursively();
        DragCache cache (folder);
        cache.setMaxCacheBytes (4 * (mib << 20));

        const auto storeStart = Clock::now();
        double storeMs = 0;
        std::thread store ([&] { cache.store ("bench", source, "\"etag\"", mib << 20); storeMs = millisSince (storeStart); });

        double callMs = 0;
        if (call.name[0] != 'n')
        {
            while (! copyUnderWay (folder))
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            const auto callStart = Clock::now();
            call.run (cache);
            callMs = millisSince (callStart);
        }
        store.join();
        std::printf ("%-20s %12.1f %12.1f %8d\n", call.name, callMs, storeMs, cache.getEntryCount());
    }

    folder.deleteRecursively();
    source.deleteFile();
    return 0;
}
