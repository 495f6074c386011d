#pragma once

#include "BatchUploadTracker.h"

#include <juce_core/juce_core.h>

/** Texts of the upload pipeline that are built from figures. */
namespace uploadtexts
{
    /** "Storage quota exceeded.\n\nFile size: 50.0 MB\nUsed: ..." */
    juce::String quotaExceeded (double fileMB, double usedMB, double limitMB);

    struct BatchSummary
    {
        juce::String statusText;   ///< "{S}/{total} files uploaded"
        juce::String title;        ///< "Upload Complete" or "Upload Complete (with errors)"
        juce::String message;
        bool withErrors = false;
    };

    /** Locks the tracker's mutex while it reads the lists. */
    BatchSummary batchSummary (BatchUploadTracker& tracker);
}
