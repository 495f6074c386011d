#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <mutex>

/** The drag cache's settings.txt: its byte limit and whether it survives
    logout. Read when made. Each change is saved onto what the file holds
    now, under a lock every process of the user takes for it, so another
    host process's change of the other setting stays (and is taken up). A
    save that fails leaves the file as it was and is logged; the value holds
    in this process, and the next save that succeeds writes it.

    Reads: any thread, without a lock (the drag cache reads the limit under
    its own). Changes: one thread at a time, the message thread (the Options
    page); a change waits at most lockWait for another process's save. */
class DragCacheSettings
{
public:
    static constexpr juce::int64 defaultMaxBytes = 500LL * 1024 * 1024;

    DragCacheSettings (juce::File settingsFile, std::chrono::milliseconds lockWait);

    juce::int64 getMaxBytes() const noexcept        { return maxBytes.load(); }
    bool getPersistOnLogout() const noexcept        { return persistOnLogout.load(); }

    void setMaxBytes (juce::int64 bytes);
    void setPersistOnLogout (bool persist);

private:
    void save();

    const juce::File file;
    const std::chrono::milliseconds lockWait;
    std::atomic<juce::int64> maxBytes { defaultMaxBytes };
    std::atomic<bool> persistOnLogout { false };

    std::mutex mutex;
    bool limitUnsaved = false, persistUnsaved = false;   // guarded by mutex: set here, not yet in the file

    JUCE_DECLARE_NON_COPYABLE (DragCacheSettings)
};
