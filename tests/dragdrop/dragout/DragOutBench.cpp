// Not a test: times one drag of a blob from the start of the drag to the file
// being ready, printing the milliseconds. With an empty cache folder that is
// a download; run it again over the same cache folder for a cache hit.
//   dragout_bench CONTAINER_SAS_URL BLOB_NAME CACHE_FOLDER DRAG_FOLDER

#include "DragCache.h"
#include "DragOutService.h"

#include <ModuleThreads.h>

#include <chrono>
#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: dragout_bench CONTAINER_SAS_URL BLOB_NAME CACHE_FOLDER DRAG_FOLDER\n");
        return 2;
    }

    const std::string containerUrl = argv[1];
    const std::string blobName = argv[2];

    DragCache cache { juce::File (argv[3]) };   // outlives the fetch: drained below
    dragout::FetchContext context (cache);
    context.dragFolder = juce::File (argv[4]);
    context.findReadGrant = [containerUrl] (const ScopeKey&, std::string& url, std::string& prefix)
    {
        url = containerUrl;
        prefix.clear();
        return true;
    };

    dragout::DragOutService service (context);
    const auto user = std::make_shared<backend::SignedInUser> ("google", "bench-user", "bench@quillmere.test", "token");
    const dragout::DragOutRequest request { user, ScopeKey::personal(), blobName, "bench.bin", 50LL << 20 };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    service.begin (request);
    const auto file = service.awaitFile (request.sizeBytes).file;
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    // The cache takes its copy after the file is ready: let it finish.
    backend::ModuleThreads::getInstance().drain (std::chrono::seconds (30));

    std::printf ("%s %.1f ms %lld bytes\n", file.existsAsFile() ? "ready" : "FAILED", elapsed, (long long) file.getSize());
    return file.existsAsFile() ? 0 : 1;
}
