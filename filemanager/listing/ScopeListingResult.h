#pragma once

#include "KnownFiles.h"
#include "ParsedTree.h"
#include "ScopeKey.h"

#include <AzureUpload.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

/** What one listing of a scope root came to, handed to the message thread.

    listed: tree holds the rows (change marks set against the listing applied
    before it; none on the first listing of the root); the root shows the
    empty text when the tree has no children.
    unchanged: a check of the root found exactly the listing applied before
    (same signature); the rows stay as they are.
    listingError, grantError: the root shows one retry row with retryText;
    the known files and the signature of the root are kept. */
struct ScopeListingResult
{
    enum class Outcome
    {
        listed,
        unchanged,
        listingError,
        grantError
    };

    ScopeKey root;
    Outcome outcome = Outcome::listingError;

    std::shared_ptr<const ParsedTreeResult> tree;          ///< listed only
    std::shared_ptr<const std::vector<BlobInfo>> blobs;    ///< listed only, in the service's order
    std::string prefix;                                    ///< the grant's blob-name prefix
    std::string containerName;
    std::shared_ptr<const AzureUpload> listingClient;      ///< listed only: built from this listing's grant
    bool hasChangeMarks = false;                           ///< listed only

    juce::String retryText;     ///< errors only: the grant-error or listing-error text of the root
    std::string errorMessage;   ///< errors only: why, safe to log

    bool isError() const noexcept { return outcome == Outcome::listingError || outcome == Outcome::grantError; }
};
