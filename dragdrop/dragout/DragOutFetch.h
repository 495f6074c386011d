#pragma once

#include "DragOutRequest.h"
#include "FetchControl.h"

#include <functional>
#include <memory>
#include <string>

class DragCache;

namespace dragout
{
/** Finds a cached container read grant of a scope, never asking for one:
    true with the grant's SAS URL and the scope's blob-name prefix. Called on
    fetch threads: whatever it reaches must stay valid while they run, and
    must not be released last there. */
using ReadGrantLookup = std::function<bool (const ScopeKey& scope, std::string& sasUrl, std::string& prefix)>;

/** Asks the grant cache for a read grant of a scope for user, fetching one
    when none is cached; with dropCached, the cached one is dropped first
    (the storage service refused it), so that a new one is fetched. A user
    who is no longer signed in gets none and nothing is sent. Called on the
    message thread; calls done once (on the message thread, or inside the
    call), true when a grant is cached by then. */
using ReadGrantRequest = std::function<void (const backend::UserRef& user, const ScopeKey& scope, bool dropCached,
                                             std::function<void (bool granted)> done)>;

/** How a fetch ended. */
struct FetchOutcome
{
    juce::File file;        ///< the file to hand to the host; empty when there is none
    juce::String failure;   ///< without a file, why, in a few words for the page's status; empty once the fetch was stopped
};

/** What a fetch shares with the service that started it. */
struct FetchContext
{
    /** cache: the drag cache every fetch of this context reads and fills.
        Held by reference, so it must outlive every fetch thread: the
        process's cache (DragCache::getInstance) lives until the module
        unloads, after the module's drain has ended every fetch thread
        (backend::ModuleThreads); a test's own cache must be kept until its
        fetches have ended (ModuleThreads::drain). */
    explicit FetchContext (DragCache& c) : cache (c) {}

    DragCache& cache;
    juce::File dragFolder;                 ///< the temporary drag folder, "quelby_drag"
    ReadGrantLookup findReadGrant;

    /** Asked at most once per fetch, as the page's other users of grants
        ask: when no read grant is cached (none was, or it expired), to check
        a cached copy or to download, and when the storage service refused
        the cached one. May be empty. Without a grant in grantWaitMs a cached
        copy is used unchecked, and a download fails. */
    ReadGrantRequest requestReadGrant;

    /** How long a fetch waits for that answer while the drag is still inside
        the window: a slow backend must not cost the fetch more than this.
        Once the drop waits (FetchControl::messageThreadWaits) the fetch stops
        waiting at once: the answer could only come through the message
        thread the drop holds. */
    int grantWaitMs = 2000;
};

/** Finds the file to hand to the host for request, in a folder of its own
    under the drag folder and named after the item (made safe): the drag
    cache's copy when its ETag is the blob's current one (or when no read
    grant can be had to check it, also when the drop waits before one came),
    else a fresh download. A read grant that is not cached, or that the
    storage service refuses, is asked for once (requestReadGrant) before the
    fetch gives up for want of one. Calls onReady exactly once, with that file, or
    without one and the reason (no grant, the drag folder could not be
    written, the download failed), or without either when the fetch was
    stopped; a download goes into the cache after onReady, so the host never
    waits for the cache's copy.

    Once control is stopped (cancelled, or its user no longer signed in) the
    requests under way end and the fetch writes nothing more: no file in the
    drag folder (its per-drag folder is removed again), nothing into the drag
    cache, no grant request. Blocking; worker threads. May throw (whatever
    the disk or the memory throws): the thread's body catches and ends the
    fetch as failed. */
void fetchForDrag (const DragOutRequest& request, const FetchContext& context, FetchControl& control,
                   const std::function<void (const FetchOutcome&)>& onReady);

/** The failure a fetch reports when something it did threw. */
constexpr const char* unexpectedFailure = "an unexpected error";

/** target as a second name of source when both lie on one volume, else a copy
    of it. Either way, deleting or replacing source later leaves target as it is. */
bool linkOrCopy (const juce::File& source, const juce::File& target);

/** A new, empty folder directly inside dragFolder for one drag's file, so
    that a file handed to the host is never replaced by a later drag's.
    Empty when it could not be made. */
juce::File makePerDragFolder (const juce::File& dragFolder);
} // namespace dragout
