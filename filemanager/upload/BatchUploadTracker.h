#pragma once

#include "ScopeKey.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

/** The shared state of one drop of two or more files: every job and step of
    its files holds it through std::shared_ptr. succeeded and failed are
    appended, and the summary built, under mutex, on the message thread;
    uploadedBytes is added to from the upload threads. */
struct BatchUploadTracker
{
    int total = 0;                       ///< files the drop accepted (at least 2)
    std::atomic<int> completed { 0 };    ///< files that reached an end
    ScopeKey scope;
    std::vector<juce::String> succeeded; ///< display names, in completion order
    std::vector<juce::String> failed;    ///< display names, in completion order
    std::mutex mutex;
    std::atomic<std::int64_t> totalBytes { 0 };
    std::atomic<std::int64_t> uploadedBytes { 0 };
};
