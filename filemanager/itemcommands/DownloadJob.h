#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace itemcommands
{
/** One download of a stored file to a local path, run on a worker thread.

    The bytes go to a partial file in the target's folder (partials::fileFor,
    a name that cannot be taken for the file); the blob's length and ETag are
    read first and checked against what arrives, and the partial file
    replaces the target only once every byte has come. On a failure, a cancel
    or a throw the target stays as it was and the partial file is removed.
    After cancel() returns the job writes nothing more (it removes only its
    own partial file). Each run first removes the stale partial files that
    earlier downloads cut short left in the folder. */
class DownloadJob
{
public:
    DownloadJob (std::string grantUrl, juce::File target);

    enum class Outcome { done, failed, cancelled };

    struct Result
    {
        Outcome outcome = Outcome::failed;
        std::string error;          ///< why it failed, safe to log
        std::int64_t bytes = 0;     ///< written to the target when done
    };

    /** Bytes received so far and the blob's length; from the worker thread. */
    using Progress = std::function<void (std::int64_t received, std::int64_t total)>;

    /** Blocking; the worker thread. */
    Result run (const Progress& onProgress);

    /** Stops the transfer within its polling interval. Any thread; returns at
        once, or after the target's replacement when that is under way. */
    void cancel();
    bool isCancelled() const noexcept { return cancelled.load(); }

    const juce::File& getTarget() const noexcept { return target; }

private:
    bool replaceTarget (const juce::File& temporary);

    const std::string grantUrl;
    const juce::File target;
    std::atomic<bool> cancelled { false };
    std::mutex commitLock;   // cancel() against the target's replacement
};
} // namespace itemcommands
