/*
 * Turns a finished batch's tracker into the title, message and status line shown at its end, with
 * the verb forms taken from MoveCopyWords.
 */
#include "BatchMoveTracker.h"

namespace structure
{
MoveCopyWords MoveCopyWords::of (bool isCopy)
{
    if (isCopy)
        return { "Copy", "Copied", "Copying" };
    return { "Move", "Moved", "Moving" };
}

BatchMoveTracker::Summary BatchMoveTracker::summarise()
{
    const auto words = MoveCopyWords::of (isCopy);
    // The name lists are read under the mutex, as the tracker's rule for them requires.
    const std::scoped_lock lock (mutex);

    Summary summary;
    if (! succeeded.empty())
    {
        summary.message << words.past << " (" << static_cast<int> (succeeded.size()) << "):\n";
        for (const auto& name : succeeded)
            summary.message << name << "\n";
    }
    if (! failed.empty())
    {
        if (summary.message.isNotEmpty())
            summary.message << "\n";
        summary.message << "Failed (" << static_cast<int> (failed.size()) << "):\n";
        for (const auto& name : failed)
            summary.message << name << "\n";
    }

    summary.withErrors = ! failed.empty();
    summary.title = "Batch " + words.verb + " Complete" + (summary.withErrors ? " (with errors)" : "");
    // For example, a copy with 3 successes out of a total of 5 gives "3/5 items copied"; failures
    // appear only in the message.
    summary.status = juce::String (static_cast<int> (succeeded.size())) + "/" + juce::String (total) + " items "
                     + words.past.toLowerCase();
    return summary;
}
} // namespace structure
