/*
 * Tries the numbered variants of a blob path in order, with one blocking existence request each,
 * and returns the first one that the container does not report as existing.
 */
#include "FreeNameSearch.h"

#include "UploadNames.h"

#include <BlobNames.h>
#include <Logger.h>

std::string generateUniqueBlobName (const std::string& relativeBlobPath, const std::string& blobPrefix,
                                    const AzureUpload& container)
{
    for (int n = 1; n <= uploadnames::maxNumberedVariants; ++n)
    {
        auto candidate = uploadnames::numberedVariant (relativeBlobPath, n);
        const auto exists = container.blobExists (blobPrefix + candidate);
        // A failed request also ends the search; if the check for n = 3 fails, "loop (3).wav"
        // comes back unchecked.
        if (! exists.ok() || ! exists.get())
            return candidate;
    }

    Logger::getInstance().warn ("generateUniqueBlobName: exhausted 99 candidates for "
                                + storage::blobnames::forLog (relativeBlobPath));
    return {};
}
