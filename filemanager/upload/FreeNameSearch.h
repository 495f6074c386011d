#pragma once

#include <AzureUpload.h>

#include <string>

/** "Keep Both": the first numbered variant of relativeBlobPath
    (uploadnames::numberedVariant, N = 1 to 99) that no blob of the container
    uses under blobPrefix, or an empty string when all 99 are taken.

    A check that fails stops the search at that candidate: the upload under a
    name no conflict was seen for commits only if that name is still free, so
    a failed check can never overwrite a file. Blocking: up to 99 requests, one
    after another. */
std::string generateUniqueBlobName (const std::string& relativeBlobPath, const std::string& blobPrefix,
                                    const AzureUpload& container);
