#pragma once

#include <chrono>
#include <functional>

namespace testsupport
{
/** Runs the message loop on the calling thread (which must be the message
    thread) until condition() holds or the timeout has passed, and returns
    condition(). Use it wherever code under test posts to the message thread
    or another thread leaves a trace to look at, instead of sleeping for a
    fixed time.

    The default is only the bound on a failing test: a passing one returns as
    soon as its condition holds.

    Needs a juce::ScopedJuceInitialiser_GUI (or the message manager) alive and
    JUCE_MODAL_LOOPS_PERMITTED=1. */
bool pumpUntil (const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds (15));

/** Runs the message loop for the whole of the given time: for checking that
    something does NOT happen. */
void pumpFor (std::chrono::milliseconds duration);

/** Runs the message loop until every message posted to it before the call
    has been delivered (the loop delivers them in the order they were posted),
    or the timeout has passed; returns whether they were. For checking what
    work already queued does, such as an asynchronous change notification,
    without waiting a fixed time. */
bool pumpPostedMessages (std::chrono::milliseconds timeout = std::chrono::seconds (15));
} // namespace testsupport
