#pragma once

#include "DragOutFetch.h"
#include "PreDownloadState.h"

#include <memory>
#include <mutex>
#include <vector>

namespace dragout
{
/** The fetch behind a drag of a file row out of the editor, without a window:
    begin() starts a fetch on a thread of the module (the drag cache's copy or
    a download into the temporary drag folder), awaitFile() waits for it as
    long as the file's size allows when the drag leaves the window, end()
    clears the state when the drag is over.

    begin, awaitFile, end and cancelFetches run on the message thread. Fetch
    threads hold the shared state and the FetchContext, never this object;
    they are registered with backend::ModuleThreads, and cancelFetches,
    destroying the service and the module's drain cancel those still running
    (each stops inside its request). Every fetch ends: a fetch body that
    throws is caught at its top, logged and published as failed. */
class DragOutService
{
public:
    explicit DragOutService (FetchContext context);
    ~DragOutService();

    /** Resets the state, takes the next generation and starts its fetch.
        False when no thread could be started (the state then reads ready
        with no file). */
    bool begin (const DragOutRequest& request);

    /** What the drop of the current drag gets: its file, or why the fetch
        ended without one; neither while the fetch is still under way (or
        was stopped). */
    struct Awaited
    {
        juce::File file;
        juce::String failure;
    };

    /** The file of the current drag: at once when it is ready, else after
        waiting up to waitCeilingMs (sizeBytes) for the running fetch. No file
        when there is none in time; the reason when the fetch has ended
        without one.

        The wait holds the message thread, so the fetch is told first
        (FetchControl::messageThreadWaits): it stops waiting for a grant only
        the message thread could deliver, and a cached copy it could not
        check without one is handed over unchecked at once. */
    Awaited awaitFile (juce::int64 sizeBytes);

    /** The drag is over: no file, not in progress, not ready. The generation stays. */
    void end();

    /** Cancels every fetch this service has started and ends the drag as
        end() does. A cancelled fetch stops inside its request and writes
        nothing more, neither into the drag folder nor into the drag cache,
        and publishes nothing. Logout and account deletion call it before
        they clear the drag cache, so that no fetch of the user who leaves
        writes into the cache (or recreates its folder) afterwards. Later
        drags fetch as before. Message thread. */
    void cancelFetches();

    const std::shared_ptr<PreDownloadState>& getState() const noexcept { return state; }

    /** How long a drag leaving the window may wait for a file of that size. */
    static int waitCeilingMs (juce::int64 sizeBytes) noexcept;

    /** "quelby_drag" in the system's temporary folder. */
    static juce::File defaultDragFolder();

    /** The file page's status text when a drag was given up while its fetch went on. */
    static constexpr const char* notReadyStatusText = "Downloading file... drag again when ready";

    /** The file page's status text when the fetch ended without a file: the
        next drag fetches anew. */
    static juce::String failedStatusText (const juce::String& failure) { return "Drag failed: " + failure; }

private:
    void cancelAllLocked();

    const std::shared_ptr<PreDownloadState> state = std::make_shared<PreDownloadState>();
    const std::shared_ptr<const FetchContext> context;

    std::mutex fetchesLock;
    std::vector<std::weak_ptr<FetchControl>> fetches;   // the fetches this service started
    std::weak_ptr<FetchControl> latest;                 // the one the current drag waits for

    JUCE_DECLARE_NON_COPYABLE (DragOutService)
};
} // namespace dragout
