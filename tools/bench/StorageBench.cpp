// Moves one file to or from blob storage through the plug-in's blob client and
// prints how long it took, for tools/bench/blob_throughput.sh.
//   storage_bench upload FILE BLOB_SAS_URL [BLOCK_MIB [SINGLE_REQUEST_LIMIT_MIB [CONNECTIONS]]]
//   storage_bench download BLOB_SAS_URL FILE
#include <BlockBlobClient.h>

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// argv[1] is compared only after the argc check, so it exists; the accepted counts are 4 (the
// required arguments) up to 7 (all three optional upload numbers).
int main (int argc, char** argv)
{
    if (argc < 4 || argc > 7 || (std::strcmp (argv[1], "upload") != 0 && std::strcmp (argv[1], "download") != 0))
    {
        std::fprintf (stderr, "usage: storage_bench upload FILE BLOB_SAS_URL [BLOCK_MIB [SINGLE_MIB [CONNECTIONS]]] | download BLOB_SAS_URL FILE\n");
        return 2;
    }

    const bool upload = std::strcmp (argv[1], "upload") == 0;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (upload ? argv[2] : argv[3]);
    // The two forms put their arguments in opposite orders: upload is FILE then URL, download is
    // URL then FILE.
    auto blob = storage::BlockBlobClient::fromUrl (upload ? argv[3] : argv[2]);
    if (! blob)
    {
        std::fprintf (stderr, "%s\n", blob.getError().describe().c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    storage::BlockBlobClient::UploadOptions options;
    // Each argument given is in MiB and becomes bytes; the cast to 64 bits comes before the
    // multiply, so 4096 becomes 4294967296 rather than overflowing an int. Arguments not given
    // keep UploadOptions' defaults, and a non-number reads as 0.
    if (argc >= 5)
        options.blockSize = (std::int64_t) std::atoi (argv[4]) * 1024 * 1024;
    if (argc >= 6)
        options.singleRequestLimit = (std::int64_t) std::atoi (argv[5]) * 1024 * 1024;
    if (argc >= 7)
        options.parallelBlocks = std::atoi (argv[6]);
    // The options reach only the upload.
    auto result = upload ? blob.get().uploadFromFile (file, options) : blob.get().downloadToFile (file);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    if (! result)
    {
        std::fprintf (stderr, "%s\n", result.getError().describe().c_str());
        return 1;
    }

    // The size printed is the local file's: the source after an upload, the written file after a
    // download.
    std::printf ("bytes=%lld seconds=%.3f\n", (long long) file.getSize(), elapsed.count());
    return 0;
}
