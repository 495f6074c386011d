// Reads a generated listing page, as often as asked, with the one-pass reader ("stream") or with
// the tree reader it replaced ("dom"), or only makes them ("none", the cost
// to subtract), for timing the two as whole processes:
//   listing_parse_bench stream|dom|none [pages] [blobs per page]
// Prints the number of blobs read, so the work cannot be left out.

#include "DomListPageReference.h"
#include "ListingPageSample.h"

#include <BlobServiceFormats.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    const bool dom = argc > 1 && std::strcmp (argv[1], "dom") == 0;
    const bool none = argc > 1 && std::strcmp (argv[1], "none") == 0;
    const int pages = argc > 2 ? std::atoi (argv[2]) : 20;
    const int blobsPerPage = argc > 3 ? std::atoi (argv[3]) : 5000;

    // One page read again and again: making twenty would cost more than reading them.
    const auto body = storage::samples::listingPage (blobsPerPage);

    std::size_t read = 0;
    for (int p = 0; p < pages; ++p)
    {
        if (none)
            break;
        const auto page = dom ? storage::reference::parseListPageByDom (body) : storage::formats::parseListPage (body);
        if (! page.ok())
            return 1;
        read += page.get().items.size() + page.get().refusedNames.size();
    }
    std::printf ("%zu\n", read);
    return 0;
}
