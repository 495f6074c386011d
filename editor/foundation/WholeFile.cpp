/*
 * Reads, replaces and updates whole files: replace writes the bytes into a fresh temporary sibling
 * through CountedWrites and only then renames it over the target, and update runs a fresh read,
 * the caller's change and replace inside a cross-process lock named by lockNameFor. The test
 * scopes put a disk fault or a read counter into file-level state under one mutex, which read and
 * replace consult on every call.
 */
#include "WholeFile.h"

#include "CrossProcessLock.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "WholeFileTemporaries.h"

#include <map>
#include <mutex>

namespace wholefile
{
namespace
{
using Fault = ScopedDiskFaultForTests::Fault;

std::mutex faultMutex;
std::optional<Fault> faultForTests;
// Keyed by full path name; it holds a map only while a ScopedReadCountForTests lives, so countRead
// does nothing outside tests.
std::optional<std::map<juce::String, int>> readsForTests;   // guarded by faultMutex, as is faultForTests

void countRead (const juce::File& file)
{
    const std::scoped_lock lock (faultMutex);
    if (readsForTests.has_value())
        ++(*readsForTests)[file.getFullPathName()];
}

std::optional<Fault> currentFault()
{
    const std::scoped_lock lock (faultMutex);
    return faultForTests;
}

/** One file's bytes on their way to the disk, each write counted. */
class CountedWrites
{
public:
    // The fault is taken once, when the writer is made, so a fault scope that begins or ends
    // mid-write does not change this write.
    CountedWrites (const juce::File& destination, std::optional<Fault> faultToMeet)
        : fault (faultToMeet), out (destination, 0)   // no buffer: every write goes straight to the file
    {
    }

    /** True once every byte is in the file and flushed to the disk. */
    bool writeWhole (const std::string& bytes)
    {
        if (! out.openedOk())
            return false;

        // A write may store fewer bytes than it was given without an error
        // (a disk that fills up part-way): the rest is written again, and a
        // write that stores nothing ends it.
        std::size_t done = 0;
        while (done < bytes.size())
        {
            const auto stored = writeSome (bytes.data() + done, bytes.size() - done);
            if (stored <= 0)
                return false;
            done += static_cast<std::size_t> (stored);
        }

        out.flush();
        // With flushFails every byte really reaches the file, yet the write still counts as
        // failed, so replace stops before the rename and the temporary is removed.
        return out.getStatus().wasOk() && fault != Fault::flushFails;
    }

private:
    /** How many of size bytes the file took: 0 for none, -1 on an error. */
    juce::int64 writeSome (const char* data, std::size_t size)
    {
        ++writes;
        if (fault == Fault::noSpace)
            return -1;
        if (fault == Fault::shortWrite)
        {
            // With shortWrite and 10 bytes, the first call stores 5 and returns 5; the loop asks
            // for the other 5, this second call returns 0, and writeWhole gives up.
            if (writes > 1)
                return 0;
            size /= 2;
        }

        const auto before = out.getPosition();
        out.write (data, size);
        if (out.getStatus().failed())
            return -1;
        // The count comes from how far the position moved, not from the size asked for, so a
        // partial write is seen as one.
        return out.getPosition() - before;
    }

    const std::optional<Fault> fault;
    juce::FileOutputStream out;
    int writes = 0;
};

std::string pathForLog (const juce::File& file)
{
    return capForLog (file.getFullPathName().toStdString());
}
} // namespace

Contents read (const juce::File& file)
{
    // Counted before the existence check, so looking for a missing file counts as a read too.
    countRead (file);

    Contents contents;
    if (! file.exists())
        return contents;

    juce::MemoryBlock data;
    // A folder at the path, or a file that fails to load, is unreadable rather than missing, so
    // update refuses to write over it.
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
    {
        contents.state = Contents::State::unreadable;
        return contents;
    }

    contents.state = Contents::State::read;
    contents.bytes.assign (static_cast<const char*> (data.getData()), data.getSize());
    return contents;
}

juce::Result replace (const juce::File& file, const std::string& bytes)
{
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return juce::Result::fail ("could not create the folder of");

    // Stale temporaries are judged against the current clock; removing them happens before the new
    // temporary is made, so it never removes this call's own.
    if (const auto removed = temporaries::removeStale (file, juce::Time::currentTimeMillis()); removed > 0)
        Logger::getInstance().info ("Removed " + std::to_string (removed) + " stale temporary file(s) of " + pathForLog (file));

    // The temporary goes with this object whatever happens below.
    const juce::TemporaryFile temporary (file, temporaries::makeFor (file));
    if (! CountedWrites (temporary.getFile(), currentFault()).writeWhole (bytes))
        return juce::Result::fail ("could not write");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("could not replace");

    return juce::Result::ok();
}

std::string lockNameFor (const juce::File& file)
{
    auto path = file.getFullPathName();
   #if JUCE_WINDOWS
    // Windows paths ignore case, so two spellings of one path must share one lock name.
    path = path.toLowerCase();
   #endif
    return "file-" + juce::String::toHexString (path.hashCode64()).toStdString();
}

juce::Result update (const juce::File& file, const Change& change, std::chrono::milliseconds lockTimeout)
{
    const auto lock = platform::CrossProcessLock::acquire (lockNameFor (file), lockTimeout);
    if (lock == nullptr)
        return juce::Result::fail ("could not lock");

    const auto now = read (file);
    if (now.state == Contents::State::unreadable)
        return juce::Result::fail ("could not read");

    // A missing file reaches change as nullopt; a change that returns nullopt ends the call
    // successfully with nothing written.
    const auto next = change (now.wasRead() ? std::optional<std::string> (now.bytes) : std::nullopt);
    if (! next.has_value())
        return juce::Result::ok();

    return replace (file, *next);
}

ScopedDiskFaultForTests::ScopedDiskFaultForTests (Fault fault)
{
    const std::scoped_lock lock (faultMutex);
    faultForTests = fault;
}

ScopedDiskFaultForTests::~ScopedDiskFaultForTests()
{
    const std::scoped_lock lock (faultMutex);
    faultForTests.reset();
}

ScopedReadCountForTests::ScopedReadCountForTests()
{
    const std::scoped_lock lock (faultMutex);
    jassert (! readsForTests.has_value());
    readsForTests.emplace();
}

ScopedReadCountForTests::~ScopedReadCountForTests()
{
    const std::scoped_lock lock (faultMutex);
    readsForTests.reset();
}

int ScopedReadCountForTests::readsOf (const juce::File& file) const
{
    const std::scoped_lock lock (faultMutex);
    // The map exists for this object's whole life, since the constructor emplaced it and only the
    // destructor resets it.
    const auto found = readsForTests->find (file.getFullPathName());
    return found == readsForTests->end() ? 0 : found->second;
}
} // namespace wholefile
