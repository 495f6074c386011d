#include "DragOutService.h"

#include "Logger.h"

#include <ModuleThreads.h>

#include <algorithm>
#include <chrono>

namespace dragout
{
namespace
{
/** Publishes file as the result of generation, unless a newer drag started
    or the fetch was stopped. The stop is read under the lock that
    cancelFetches' reset takes, so a cancelled fetch never publishes after it.
    A drop waiting for a fetch that stopped is woken all the same: its user
    ended, and nothing will come. */
void publish (PreDownloadState& state, int generation, const FetchOutcome& outcome, bool logWhenStale,
              const FetchControl& control)
{
    {
        const std::scoped_lock lock (state.publishLock);
        if (control.isStopped())
        {
            state.published.notify_all();
            return;
        }

        const auto current = state.preDownloadGeneration.load();
        if (current != generation)
        {
            if (logWhenStale)
                Logger::getInstance().info ("Pre-download: stale generation " + std::to_string (generation)
                                            + " (current=" + std::to_string (current) + "), discarding");
            return;
        }

        state.preDownloadedFile = outcome.file;
        state.failure = outcome.file != juce::File() ? juce::String() : outcome.failure;
        state.preDownloadReady.exchange (true);
        state.preDownloadInProgress.exchange (false);
    }
    state.published.notify_all();
}

/** The end of a fetch whose body threw: logged, and published as failed
    unless it had published already. Nothing may leave the thread. */
void endThrownFetch (PreDownloadState& state, int generation, const FetchControl& control, bool published,
                     const char* what) noexcept
{
    try
    {
        Logger::getInstance().error (std::string ("Pre-download failed: ") + what);
        if (! published)
            publish (state, generation, { {}, unexpectedFailure }, false, control);
    }
    catch (...)
    {
    }
}
} // namespace

DragOutService::DragOutService (FetchContext c)
    : context (std::make_shared<const FetchContext> (std::move (c)))
{
}

DragOutService::~DragOutService()
{
    const std::scoped_lock lock (fetchesLock);
    cancelAllLocked();
}

void DragOutService::cancelAllLocked()
{
    for (auto& weak : fetches)
        if (auto fetch = weak.lock())
            fetch->cancel();
    fetches.clear();
}

void DragOutService::cancelFetches()
{
    {
        const std::scoped_lock lock (fetchesLock);
        cancelAllLocked();
    }
    end();
}

bool DragOutService::begin (const DragOutRequest& request)
{
    Logger::getInstance().info ("dragOperationStarted: pre-downloading blob=" + request.blobPath);

    int generation = 0;
    {
        const std::scoped_lock lock (state->publishLock);
        state->preDownloadedFile = juce::File();
        state->failure.clear();
        state->preDownloadInProgress.exchange (true);
        state->preDownloadReady.exchange (false);
        generation = ++state->preDownloadGeneration;
    }

    auto control = std::make_shared<FetchControl> (request.user);
    {
        const std::scoped_lock lock (fetchesLock);
        fetches.erase (std::remove_if (fetches.begin(), fetches.end(), [] (const auto& weak) { return weak.expired(); }),
                       fetches.end());
        fetches.push_back (control);
        latest = control;
    }

    auto body = [sharedState = state, sharedContext = context, request, generation, control]
    {
        // Every fetch ends, published: one that throws (the disk, the
        // memory) ends as failed, and its drop says so at once instead of
        // waiting for a file that will never come.
        bool published = false;
        try
        {
            if (control->isStopped())
                return;

            fetchForDrag (request, *sharedContext, *control, [&] (const FetchOutcome& outcome)
            {
                published = true;
                publish (*sharedState, generation, outcome, true, *control);
            });
        }
        catch (const std::exception& e)
        {
            endThrownFetch (*sharedState, generation, *control, published, e.what());
        }
        catch (...)
        {
            endThrownFetch (*sharedState, generation, *control, published, "an unknown exception");
        }
    };

    if (backend::ModuleThreads::getInstance().start (std::move (body), [control] { control->cancel(); }))
        return true;

    publish (*state, generation, { {}, unexpectedFailure }, false, *control);
    return false;
}

DragOutService::Awaited DragOutService::awaitFile (juce::int64 sizeBytes)
{
    // From here the message thread waits for the latest fetch, so that fetch
    // must no longer wait for the message thread: its question (a read grant)
    // could only be answered there, and the two would wait for each other
    // until a time-out.
    std::shared_ptr<FetchControl> fetch;
    {
        const std::scoped_lock lock (fetchesLock);
        fetch = latest.lock();
    }
    if (fetch != nullptr)
        fetch->messageThreadWaits();

    std::unique_lock lock (state->publishLock);

    if (state->preDownloadReady.load() && state->preDownloadedFile.existsAsFile())
    {
        Logger::getInstance().info ("External drag: using pre-downloaded file: " + state->preDownloadedFile.getFullPathName().toStdString()
                                    + " (" + std::to_string (state->preDownloadedFile.getSize()) + " bytes)");
        return { state->preDownloadedFile, {} };
    }

    if (state->preDownloadReady.load())
        return { {}, state->failure };

    if (! state->preDownloadInProgress.load())
        return {};

    const auto ceiling = waitCeilingMs (sizeBytes);
    Logger::getInstance().info ("External drag: waiting for pre-download (ceiling=" + std::to_string (ceiling)
                                + "ms, fileSize=" + std::to_string (sizeBytes) + ")...");

    const auto start = juce::Time::getMillisecondCounter();
    const auto settled = state->published.wait_for (lock, std::chrono::milliseconds (ceiling), [this, &fetch]
    {
        return state->preDownloadReady.load() || (fetch != nullptr && fetch->isStopped());
    });
    const auto ready = state->preDownloadReady.load();

    if (ready && state->preDownloadedFile.existsAsFile())
    {
        Logger::getInstance().info ("External drag: pre-download finished after "
                                    + std::to_string (juce::Time::getMillisecondCounter() - start) + "ms: "
                                    + state->preDownloadedFile.getFullPathName().toStdString()
                                    + " (" + std::to_string (state->preDownloadedFile.getSize()) + " bytes)");
        return { state->preDownloadedFile, {} };
    }

    if (ready)
        return { {}, state->failure };

    if (! settled)
        Logger::getInstance().warn ("External drag: pre-download not ready after " + std::to_string (ceiling)
                                    + "ms, cancelling drag (retry will be instant)");
    return {};
}

void DragOutService::end()
{
    const std::scoped_lock lock (state->publishLock);
    state->preDownloadedFile = juce::File();
    state->failure.clear();
    state->preDownloadInProgress.exchange (false);
    state->preDownloadReady.exchange (false);
}

int DragOutService::waitCeilingMs (juce::int64 sizeBytes) noexcept
{
    constexpr juce::int64 mib = 1048576;
    if (sizeBytes < 10 * mib)  return 3000;
    if (sizeBytes < 50 * mib)  return 6000;
    if (sizeBytes < 100 * mib) return 10000;
    if (sizeBytes < 250 * mib) return 15000;
    return 20000;
}

juce::File DragOutService::defaultDragFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quelby_drag");
}
} // namespace dragout
