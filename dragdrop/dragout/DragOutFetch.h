#pragma once

#include "DragOutRequest.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class DragCache;

namespace dragout
{
/** Finds a cached container read grant of a scope and project, never asking
    for one: true with the grant's SAS URL and the scope's blob-name prefix.
    Any thread. */
using ReadGrantLookup = std::function<bool (const std::string& scope, const std::string& projectId,
                                            std::string& sasUrl, std::string& prefix)>;

/** What a fetch shares with the service that started it. */
struct FetchContext
{
    juce::File dragFolder;                 ///< the temporary drag folder, "quelby_drag"
    std::shared_ptr<DragCache> cache;
    ReadGrantLookup findReadGrant;
};

/** Finds the file to hand to the host for request, in a folder of its own
    under the drag folder and named after the item (made safe): the drag
    cache's copy when its ETag is the blob's current one, else a fresh
    download. Calls onReady exactly once, with that file or with an empty
    File when there is no grant, the download failed or cancelled turned
    true; a download goes into the cache after onReady, so the host never
    waits for the cache's copy. Blocking; worker threads. */
void fetchForDrag (const DragOutRequest& request, const FetchContext& context, const std::atomic<bool>& cancelled,
                   const std::function<void (const juce::File&)>& onReady);

/** target as a second name of source when both lie on one volume, else a copy
    of it. Either way, deleting or replacing source later leaves target as it is. */
bool linkOrCopy (const juce::File& source, const juce::File& target);

/** A new, empty folder directly inside dragFolder for one drag's file, so
    that a file handed to the host is never replaced by a later drag's.
    Empty when it could not be made. */
juce::File makePerDragFolder (const juce::File& dragFolder);
} // namespace dragout
