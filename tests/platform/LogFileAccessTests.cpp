// The log file as a process opens it for appending: every write lands at the
// end of the file, wherever the file's position was left, so two processes
// appending at once cannot write over each other's lines.

#include "LogFileAccess.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace
{
/** Moves the position of the file stream's system handle to the file's start
    and writes there through that handle, with no move to the end of the
    runtime's own (which the stream's descriptor makes before each write,
    and another process can come between). */
bool writeAtTheStartThroughTheHandle (std::FILE* stream, char byte)
{
   #if JUCE_WINDOWS
    // A second descriptor on the stream's handle, without the append flag.
    // It is never closed: the handle is the stream's, and closing both would
    // close it twice.
    const auto handle = _get_osfhandle (_fileno (stream));
    const auto raw = _open_osfhandle (handle, _O_BINARY);
    return raw != -1 && _lseeki64 (raw, 0, SEEK_SET) == 0 && _write (raw, &byte, 1) == 1;
   #else
    const auto descriptor = fileno (stream);
    return lseek (descriptor, 0, SEEK_SET) == 0 && write (descriptor, &byte, 1) == 1;
   #endif
}

TEST (LogFileAccess, AWriteMadeAtTheFileStartLandsAtItsEnd)
{
    const auto folder = juce::File::createTempFile ("log-access");
    ASSERT_TRUE (folder.createDirectory());
    const auto log = folder.getChildFile ("quillmere.log");

    {
        const std::unique_ptr<std::FILE, int (*) (std::FILE*)> stream (platform::openForAppending (log.getFullPathName().toStdString()),
                                                                       &std::fclose);
        ASSERT_NE (stream, nullptr);
        ASSERT_GE (std::fputs ("first line\n", stream.get()), 0);
        ASSERT_EQ (std::fflush (stream.get()), 0);

        ASSERT_TRUE (writeAtTheStartThroughTheHandle (stream.get(), 'X'));
    }

    EXPECT_EQ (log.loadFileAsString(), "first line\nX") << "written over the start of the file";
    folder.deleteRecursively();
}
} // namespace
