#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

/** The drag-out state of one editor: the file fetched for the current drag
    (or why it has none), whether a fetch runs, whether it has finished, and
    the number of the latest drag that started one.

    Shared between the editor and its fetch threads, so that a fetch that
    outlives the editor writes into this object, never into the editor.
    publishLock makes a publish (generation test and the four writes) and the
    resets at drag start and drag end mutually exclusive; published is
    notified after each publish. */
struct PreDownloadState
{
    std::mutex publishLock;
    std::condition_variable published;

    juce::File preDownloadedFile;                    // guarded by publishLock
    juce::String failure;                            // guarded by publishLock; why a finished fetch has no file
    std::atomic<bool> preDownloadInProgress { false };
    std::atomic<bool> preDownloadReady { false };
    std::atomic<int> preDownloadGeneration { 0 };
};
