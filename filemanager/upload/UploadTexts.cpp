/*
 * Builds two user-facing texts from figures: a quota-exceeded message, and a summary of a batch
 * upload. For the summary, the batch tracker's lists and total are read while its mutex is held.
 */
#include "UploadTexts.h"

namespace uploadtexts
{
juce::String quotaExceeded (double fileMB, double usedMB, double limitMB)
{
    // Every figure is printed with one decimal. For example, file 50, used 180 and limit 200 give
    // "Available: 20.0 MB"; if used exceeds the limit, this figure comes out negative.
    return "Storage quota exceeded.\n\n"
         + juce::String::formatted ("File size: %.1f MB\n", fileMB)
         + juce::String::formatted ("Used: %.1f MB of %.1f MB\n", usedMB, limitMB)
         + juce::String::formatted ("Available: %.1f MB", limitMB - usedMB);
}

BatchSummary batchSummary (BatchUploadTracker& tracker)
{
    // The lock is held for the whole build, so both list sizes and the total come from one
    // consistent moment.
    const std::scoped_lock lock (tracker.mutex);
    const auto succeeded = (int) tracker.succeeded.size();
    const auto failed = (int) tracker.failed.size();
    // Skipped is whatever part of the total is in neither list. For example, a total of 5 with 3
    // succeeded and 1 failed leaves 1 skipped.
    const auto skipped = tracker.total - failed - succeeded;

    BatchSummary summary;
    if (succeeded > 0)
    {
        summary.message << "Uploaded (" << succeeded << "):\n";
        for (const auto& name : tracker.succeeded)
            summary.message << name << "\n";
    }
    if (failed > 0)
    {
        // The blank separator line is added only when an "Uploaded" block comes before this one.
        if (summary.message.isNotEmpty())
            summary.message << "\n";
        summary.message << "Failed (" << failed << "):\n";
        for (const auto& name : tracker.failed)
            summary.message << name << "\n";
    }
    if (skipped > 0)
        summary.message << "\nSkipped: " << skipped;

    summary.statusText << succeeded << "/" << tracker.total << " files uploaded";
    summary.withErrors = failed > 0;
    summary.title = summary.withErrors ? "Upload Complete (with errors)" : "Upload Complete";
    return summary;
}
} // namespace uploadtexts
