#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

/** The drag cache's settings.txt: its byte limit and whether it survives
    logout. Every host process of the user shares the file, and any of them
    may change it while the others run: the values here are what the file
    held at the last load, with this process's changes that no save has
    written yet on top.

    A save writes onto what the file holds now, under a lock every process
    takes for it, so another process's change of the other setting stays
    (and is taken up). A save that fails leaves the file as it was, is
    logged and says so; the change is dropped, and the values are again what
    the file holds (as this process had them when it cannot be read): a
    setting that only this process kept would be one the user believes
    saved while every other process acts on the file's.

    Reads and load: any thread (load reads a file of two lines). Changes and
    save: one thread at a time, the message thread (the Options page); a save
    waits at most lockWait for another process's. */
class DragCacheSettings
{
public:
    static constexpr juce::int64 defaultMaxBytes = 500LL * 1024 * 1024;

    /** Loads the file. */
    DragCacheSettings (juce::File settingsFile, std::chrono::milliseconds lockWait);

    /** Reads the file again: its values (the defaults for a missing file or
        line), except those this process changed and has not saved. A file
        that cannot be read leaves every value as it was. */
    void load();

    /** The two values together. */
    struct Values
    {
        juce::int64 maxBytes = defaultMaxBytes;
        bool persistOnLogout = false;
    };

    /** load, then the values it left: what the file holds now, except those
        this process changed and has not saved. */
    Values read();

    juce::int64 getMaxBytes() const noexcept        { return maxBytes.load(); }
    bool getPersistOnLogout() const noexcept        { return persistOnLogout.load(); }

    /** Changes a value in this process; save writes it. */
    void setMaxBytes (juce::int64 bytes);
    void setPersistOnLogout (bool persist);

    /** Both values as they are, without reading the file. */
    Values current();

    /** Writes the values this process changed onto what the file holds now.
        False when the file was not written: the changes are dropped, and the
        file is read again. */
    bool save();

private:
    const juce::File file;
    const std::chrono::milliseconds lockWait;
    std::atomic<juce::int64> maxBytes { defaultMaxBytes };
    std::atomic<bool> persistOnLogout { false };

    std::mutex mutex;
    bool limitUnsaved = false, persistUnsaved = false;   // guarded by mutex: set here, not yet in the file
    Values beforeChanges;                                // guarded by mutex: the unsaved values as they were before set
    std::uint64_t changes = 0;                           // guarded by mutex: moves on with every change and save

    JUCE_DECLARE_NON_COPYABLE (DragCacheSettings)
};
