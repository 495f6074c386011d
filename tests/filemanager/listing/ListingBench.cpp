// The listing client's own cost on recorded listing pages, without the
// blob service: for the figures of the Files page's tree with many blobs.
//   listing_bench pages N        build N blobs' pages only (the baseline)
//   listing_bench parse N        build them, then parse every page and build the tree
//   listing_bench serve N        serve them from a loopback server and run the listing
//                                job on them: every page, the tree, the known files and
//                                the signature (as for the shared scope)
//   listing_bench list PREFIX    the listing job against the container whose SAS URL is in
//                                QM_BENCH_CONTAINER_URL (personal scope: pages, tree, known files)
//   listing_bench saved DIR PREFIX   the same job's own work over pages saved in DIR (read
//                                the files in name order, parse, tree, known files; no network)
// Prints the time of the measured part; whole-process figures come from outside.
#include <AzureUpload.h>
#include <BlobServiceFormats.h>
#include <LoopbackHttpServer.h>
#include <KnownFiles.h>
#include <ListingJob.h>
#include <TreeBuilder.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int blobsPerPage = 5000;
const std::string prefix = "users/4f1c2a9e-bench/";

// A name like a user's sample library: up to four folder levels, some
// non-ASCII, a few folder markers.
std::string nameOf (int i)
{
    static const char* const kinds[] = { "Drums", "Bass", "Vox", "Synths", "Stems", "Gr\xc3\xbc\xc3\x9f" "e" };
    std::string name = prefix + kinds[i % 6] + "/Project " + std::to_string (i / 1000) + "/";
    if (i % 3 == 0)
        name += "Take " + std::to_string ((i / 10) % 20) + "/";
    if (i % 97 == 0)
        return name;   // marker
    return name + "sample_" + std::to_string (i) + (i % 2 == 0 ? ".wav" : ".aif");
}

std::vector<std::string> makePages (int count)
{
    std::vector<std::string> pages;
    for (int start = 0; start < count; start += blobsPerPage)
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><EnumerationResults ServiceEndpoint=\"http://127.0.0.1/devstoreaccount1\" "
                          "ContainerName=\"quelby\"><Prefix>" + prefix + "</Prefix><MaxResults>5000</MaxResults><Blobs>";
        for (int i = start; i < std::min (count, start + blobsPerPage); ++i)
        {
            xml += "<Blob><Name>" + nameOf (i) + "</Name><Properties><Creation-Time>Mon, 14 Dec 2026 01:00:00 GMT</Creation-Time>"
                   "<Last-Modified>Mon, 14 Dec 2026 01:00:00 GMT</Last-Modified><Etag>0x8DC" + std::to_string (i)
                 + "</Etag><Content-Length>" + std::to_string (i * 37 % 100000) + "</Content-Length>"
                   "<Content-Type>application/octet-stream</Content-Type><BlobType>BlockBlob</BlobType>"
                   "<AccessTier>Hot</AccessTier><LeaseStatus>unlocked</LeaseStatus><LeaseState>available</LeaseState>"
                   "<ServerEncrypted>true</ServerEncrypted></Properties><OrMetadata /></Blob>";
        }
        xml += "</Blobs><NextMarker>";
        if (start + blobsPerPage < count)
            xml += "page" + std::to_string (pages.size() + 1);
        xml += "</NextMarker></EnumerationResults>";
        pages.push_back (std::move (xml));
    }
    return pages;
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

int parseAndBuild (const std::vector<std::string>& pages)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<BlobInfo> blobs;
    for (const auto& xml : pages)
    {
        auto page = storage::formats::parseListPage (xml);
        if (! page)
        {
            std::fprintf (stderr, "parse failed: %s\n", page.getError().message.c_str());
            return 1;
        }
        for (auto& item : page.get().items)
            blobs.push_back ({ std::move (item.name), item.sizeBytes, item.lastModifiedMs });
    }
    const auto listed = std::make_shared<const std::vector<BlobInfo>> (std::move (blobs));
    const auto parsed = secondsSince (start);
    const auto tree = listing::buildParsedTree (*listed, prefix);
    const auto built = secondsSince (start);

    // What the listing job adds on a second listing: the change marks against
    // the first, the new known files, the signature (shared scope).
    const auto previous = listing::buildKnownFilesMap (std::make_shared<const std::vector<BlobInfo>> (*listed), prefix);
    const auto marksStart = std::chrono::steady_clock::now();
    listing::computeFileChanges (tree->root, previous, *listed, prefix);
    const auto marks = secondsSince (marksStart);
    const auto known = listing::buildKnownFilesMap (listed, prefix);
    const auto knownDone = secondsSince (marksStart);
    const auto signature = listing::listingSignature (*listed);
    const auto signatureDone = secondsSince (marksStart);

    std::printf ("blobs=%zu parse=%.3f s tree=%.3f s marks=%.3f s known=%.3f s signature=%.3f s\n", listed->size(), parsed,
                 built - parsed, marks, knownDone - marks, signatureDone - knownDone);
    return tree->keptEntries == listed->size() && known.size() < listed->size() && ! signature.empty() ? 0 : 1;
}

// Serves the recorded pages as the blob service would, by their markers.
struct RecordedService
{
    explicit RecordedService (const std::vector<std::string>& pages)
        : server ([&pages] (const backendtests::LoopbackHttpServer::Request& r)
          {
              backendtests::LoopbackHttpServer::Reply reply;
              std::size_t index = 0;
              if (const auto at = r.path.find ("marker=page"); at != std::string::npos)
                  index = (std::size_t) std::atoi (r.path.c_str() + at + 11);
              reply.body = index < pages.size() ? pages[index] : std::string();
              return reply;
          })
    {
    }

    std::string containerUrl() const { return server.getBaseUrl() + "/devstoreaccount1/quelby?sv=2021&sig=bench"; }

    backendtests::LoopbackHttpServer server;
};

// The listing job as the page runs it.
int serveAndList (const std::vector<std::string>& pages)
{
    const RecordedService service (pages);
    listing::ListingRequest request;
    request.root = ScopeKey::shared();   // the scope that also builds the signature
    request.sasUrl = service.containerUrl();
    request.prefix = prefix;

    const auto start = std::chrono::steady_clock::now();
    const auto output = listing::runListing (request);
    if (output.result.outcome != ScopeListingResult::Outcome::listed)
    {
        std::fprintf (stderr, "listing failed: %s\n", output.result.errorMessage.c_str());
        return 1;
    }
    std::printf ("blobs=%zu list+tree+known+signature=%.3f s\n", output.result.blobs->size(), secondsSince (start));
    return 0;
}

// The personal scope's listing job against a real service.
int listService (const std::string& listPrefix)
{
    const auto* url = std::getenv ("QM_BENCH_CONTAINER_URL");
    if (url == nullptr || *url == 0)
    {
        std::fprintf (stderr, "QM_BENCH_CONTAINER_URL is not set\n");
        return 2;
    }
    listing::ListingRequest request;
    request.root = ScopeKey::personal();
    request.sasUrl = url;
    request.prefix = listPrefix;

    const auto start = std::chrono::steady_clock::now();
    const auto output = listing::runListing (request);
    if (output.result.outcome != ScopeListingResult::Outcome::listed)
    {
        std::fprintf (stderr, "listing failed: %s\n", output.result.errorMessage.c_str());
        return 1;
    }
    std::printf ("blobs=%zu kept=%zu list+tree+known=%.3f s\n", output.result.blobs->size(),
                 output.result.tree->keptEntries, secondsSince (start));
    return 0;
}

// The same job's work over pages the service sent earlier, read from disk.
int listSaved (const juce::File& folder, const std::string& listPrefix)
{
    const auto start = std::chrono::steady_clock::now();
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    std::vector<BlobInfo> blobs;
    std::string xml;
    for (const auto& file : files)
    {
        // One read of the known size into the same buffer, as the body of an
        // answer arrives whole: no growing copies, which are not the client's.
        juce::FileInputStream in (file);
        const auto size = file.getSize();
        xml.resize ((std::size_t) size);
        if (! in.openedOk() || in.read (xml.data(), (int) size) != (int) size)
            return 1;
        auto page = storage::formats::parseListPage (xml);
        if (! page)
        {
            std::fprintf (stderr, "parse failed: %s\n", page.getError().message.c_str());
            return 1;
        }
        for (auto& item : page.get().items)
            blobs.push_back ({ std::move (item.name), item.sizeBytes, item.lastModifiedMs });
    }
    const auto listed = std::make_shared<const std::vector<BlobInfo>> (std::move (blobs));
    const auto parsed = secondsSince (start);
    const auto tree = listing::buildParsedTree (*listed, listPrefix);
    const auto built = secondsSince (start);
    const auto known = listing::buildKnownFilesMap (listed, listPrefix);
    const auto total = secondsSince (start);

    std::printf ("pages=%d blobs=%zu read+parse=%.3f s tree=%.3f s known=%.3f s total=%.3f s\n", files.size(), listed->size(),
                 parsed, built - parsed, total - built, total);
    return tree->keptEntries == listed->size() && known.size() <= listed->size() ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::strcmp (argv[1], "list") == 0)
        return listService (argv[2]);
    if (argc == 4 && std::strcmp (argv[1], "saved") == 0)
        return listSaved (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]), argv[3]);
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: listing_bench pages|parse|serve N | list PREFIX | saved DIR PREFIX\n");
        return 2;
    }
    const auto pages = makePages (std::atoi (argv[2]));
    if (std::strcmp (argv[1], "pages") == 0)
        return pages.empty() ? 1 : 0;
    if (std::strcmp (argv[1], "parse") == 0)
        return parseAndBuild (pages);
    if (std::strcmp (argv[1], "serve") == 0)
        return serveAndList (pages);
    return 2;
}
