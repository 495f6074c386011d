#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace dragdrop
{
/** Copies source into a new file target, block by block, asking stopped
    before each block: a copy of gigabytes can be called off within one block
    instead of running to its end. False when it was stopped, when either file
    could not be opened or a read or write failed; target is then deleted
    again, so no part of it stays.

    Blocking, on the calling thread; never the message thread. stopped may
    be empty. */
bool copyFileUnlessStopped (const juce::File& source, const juce::File& target, const std::function<bool()>& stopped);
} // namespace dragdrop
