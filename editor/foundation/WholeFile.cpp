#include "WholeFile.h"

#include "CrossProcessLock.h"

#include <mutex>

namespace wholefile
{
namespace
{
std::mutex sinkMutex;
std::optional<juce::File> sinkForTests;

std::optional<juce::File> currentSink()
{
    const std::scoped_lock lock (sinkMutex);
    return sinkForTests;
}

bool writeAndFlush (const juce::File& destination, const std::string& bytes)
{
    juce::FileOutputStream out (destination);
    if (! out.openedOk())
        return false;
    if (! bytes.empty() && ! out.write (bytes.data(), bytes.size()))
        return false;
    // A full disk often fails only here, when the buffer is written out and
    // the file is flushed to the disk.
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

Contents read (const juce::File& file)
{
    Contents contents;
    if (! file.exists())
        return contents;

    juce::MemoryBlock data;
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

    if (const auto sink = currentSink())
    {
        if (! writeAndFlush (*sink, bytes))
            return juce::Result::fail ("could not write");
        return sink->moveFileTo (file) ? juce::Result::ok() : juce::Result::fail ("could not replace");
    }

    // The temporary goes with this object whatever happens below.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    if (! writeAndFlush (temporary.getFile(), bytes))
        return juce::Result::fail ("could not write");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("could not replace");

    return juce::Result::ok();
}

std::string lockNameFor (const juce::File& file)
{
    auto path = file.getFullPathName();
   #if JUCE_WINDOWS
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

    const auto next = change (now.wasRead() ? std::optional<std::string> (now.bytes) : std::nullopt);
    if (! next.has_value())
        return juce::Result::ok();

    return replace (file, *next);
}

ScopedWriteSinkForTests::ScopedWriteSinkForTests (const juce::File& sink)
{
    const std::scoped_lock lock (sinkMutex);
    sinkForTests = sink;
}

ScopedWriteSinkForTests::~ScopedWriteSinkForTests()
{
    const std::scoped_lock lock (sinkMutex);
    sinkForTests.reset();
}
} // namespace wholefile
