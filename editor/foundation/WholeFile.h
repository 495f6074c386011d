#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

/** The one way the product reads and writes the files it keeps (settings,
    state, the drag cache's manifest): a file is written whole or not at all,
    and its writer is told which. Any thread. */
namespace wholefile
{
/** What a read found. */
struct Contents
{
    enum class State
    {
        missing,    ///< no file there
        read,       ///< bytes holds all of it
        unreadable  ///< a file is there but could not be read: keep it, never write over it blindly
    };

    State state = State::missing;
    std::string bytes;

    bool wasRead() const noexcept { return state == State::read; }
};

Contents read (const juce::File& file);

/** Writes bytes to a hidden temporary file beside file, unbuffered, every
    write's count checked until all of them are in (a write that comes back
    short without an error is no whole file), flushes it to the disk, then
    renames it over file; creates the folder when missing. First it removes
    stale temporaries of file that a crash left (wholefile::temporaries). On
    failure file is as it was, the temporary is gone, and the result says
    which step failed ("could not create the folder of", "could not write",
    "could not replace"). */
[[nodiscard]] juce::Result replace (const juce::File& file, const std::string& bytes);

/** What update hands change: the file's bytes now, or nothing when there is
    no file. change returns the bytes to write, or nothing to leave the file
    as it is. */
using Change = std::function<std::optional<std::string> (const std::optional<std::string>& current)>;

/** For a file several host processes share: under a lock every process of
    this user takes for the same file, reads it again, applies change to what
    it holds now and writes the result whole (replace). Fails without calling
    change when the lock was not had within lockTimeout or the file is there
    but unreadable. The lock is held only across the read and the write, so a
    short bounded wait on the message thread is acceptable. */
[[nodiscard]] juce::Result update (const juce::File& file, const Change& change,
                                   std::chrono::milliseconds lockTimeout = std::chrono::seconds (2));

/** The name of the cross-process lock update takes for file, for a caller
    that must hold it across more than one update. */
std::string lockNameFor (const juce::File& file);

/** For tests: while one lives, every write of replace, on any thread, meets
    a disk that fails as named. The temporary beside the target is made and
    written as always, so what a failed write leaves behind is the writer's
    own doing. */
class ScopedDiskFaultForTests
{
public:
    enum class Fault
    {
        noSpace,      ///< every write stores nothing and reports an error
        shortWrite,   ///< a replace's first write stores half its bytes and says so without an error; its later ones store none
        flushFails    ///< every byte is written; the flush to the disk reports an error
    };

    explicit ScopedDiskFaultForTests (Fault);
    ~ScopedDiskFaultForTests();

    ScopedDiskFaultForTests (const ScopedDiskFaultForTests&) = delete;
    ScopedDiskFaultForTests& operator= (const ScopedDiskFaultForTests&) = delete;
};

/** For tests: while one lives, every read of a file (read, and update's
    read under its lock), on any thread, is counted, a file that is not
    there included: on a network home folder each is a round trip. One at a
    time. */
class ScopedReadCountForTests
{
public:
    ScopedReadCountForTests();
    ~ScopedReadCountForTests();

    /** How many times file was read since this began. */
    int readsOf (const juce::File& file) const;

    ScopedReadCountForTests (const ScopedReadCountForTests&) = delete;
    ScopedReadCountForTests& operator= (const ScopedReadCountForTests&) = delete;
};
} // namespace wholefile
