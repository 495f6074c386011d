#pragma once

#include "DragOutRequest.h"
#include "FetchControl.h"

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

/** Asks the grant cache for a read grant of a scope and project for user,
    fetching one when none is cached; a user who is no longer signed in gets
    none and nothing is sent. Called on the message thread; calls done once
    (on the message thread, or inside the call), true when a grant is cached
    by then. */
using ReadGrantRequest = std::function<void (const backend::UserRef& user, const std::string& scope,
                                             const std::string& projectId, std::function<void (bool granted)> done)>;

/** What a fetch shares with the service that started it. */
struct FetchContext
{
    juce::File dragFolder;                 ///< the temporary drag folder, "quelby_drag"
    std::shared_ptr<DragCache> cache;
    ReadGrantLookup findReadGrant;

    /** Asked only to check a cached copy when no read grant is cached; may be
        empty. Without a grant in grantWaitMs the copy is used unchecked. */
    ReadGrantRequest requestReadGrant;

    /** How long a fetch waits for that answer while the drag is still inside
        the window: a slow backend must not cost the check more than this.
        Once the drop waits (FetchControl::messageThreadWaits) the fetch stops
        waiting at once: the answer could only come through the message
        thread the drop holds. */
    int grantWaitMs = 2000;
};

/** Finds the file to hand to the host for request, in a folder of its own
    under the drag folder and named after the item (made safe): the drag
    cache's copy when its ETag is the blob's current one (or when no read
    grant can be had to check it, also when the drop waits before one came),
    else a fresh download. Calls onReady exactly once, with that file or
    with an empty File when there is no grant, the download failed or the
    fetch was stopped; a download goes into the cache after onReady, so the
    host never waits for the cache's copy.

    Once control is stopped (cancelled, or its user no longer signed in) the
    requests under way end and the fetch writes nothing more: no file in the
    drag folder (its per-drag folder is removed again), nothing into the drag
    cache, no grant request. Blocking; worker threads. */
void fetchForDrag (const DragOutRequest& request, const FetchContext& context, FetchControl& control,
                   const std::function<void (const juce::File&)>& onReady);

/** target as a second name of source when both lie on one volume, else a copy
    of it. Either way, deleting or replacing source later leaves target as it is. */
bool linkOrCopy (const juce::File& source, const juce::File& target);

/** A new, empty folder directly inside dragFolder for one drag's file, so
    that a file handed to the host is never replaced by a later drag's.
    Empty when it could not be made. */
juce::File makePerDragFolder (const juce::File& dragFolder);
} // namespace dragout
