#pragma once

#include "ScopeKey.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace structure
{
/** The shared state of one batch move or copy: how many items, which ones
    went and which failed. completed is atomic and the name lists are taken
    under mutex. */
struct BatchMoveTracker
{
    int total = 0;
    std::atomic<int> completed { 0 };
    std::vector<juce::String> succeeded;
    std::vector<juce::String> failed;
    std::mutex mutex;
    ScopeKey source;
    ScopeKey destination;
    bool isCopy = false;

    /** What the end of the batch shows. */
    struct Summary
    {
        juce::String title, message, status;
        bool withErrors = false;
    };
    Summary summarise();
};

/** The words of a move or a copy. */
struct MoveCopyWords
{
    juce::String verb, past, progressive;

    static MoveCopyWords of (bool isCopy);
};
} // namespace structure
