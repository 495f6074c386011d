/*
 * Gives tests a uniquely named folder path that is deleted along with the guard object, a file of
 * seeded pseudo-random bytes, and, on Linux only, a file that exists but cannot be read.
 */
#include "TempFolder.h"

#include <algorithm>

namespace testsupport
{
// The fresh UUID in the name keeps repeated or concurrent tests from sharing a folder.
TempFolder::TempFolder()
    : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("qm-test-" + juce::Uuid().toString()))
{
}

TempFolder::~TempFolder()
{
    // This also runs when the folder was never created; there is then nothing to remove.
    root.deleteRecursively();
}
juce::File writeRandomFile (const juce::File& file, std::int64_t bytes, std::int64_t seed)
{
    file.deleteFile();   // the stream appends to what is there
    juce::FileOutputStream out (file);
    juce::Random random (seed);
    juce::HeapBlock<char> chunk (1 << 20);

    for (std::int64_t left = bytes; left > 0;)
    {
        // Writes in chunks of at most 1 MiB. For 2.5 MiB the chunks are 1 MiB, 1 MiB, then 0.5
        // MiB, so n always fits in an int.
        const auto n = (int) std::min<std::int64_t> (left, 1 << 20);
        random.fillBitsRandomly (chunk.getData(), (size_t) n);
        out.write (chunk.getData(), (size_t) n);
        left -= n;
    }

    return file;
}

bool makeUnreadableFile (const juce::File& file)
{
   #if JUCE_LINUX
    const juce::File writeOnly ("/sys/bus/pci/uevent");
    if (! writeOnly.existsAsFile() || ! file.getParentDirectory().createDirectory()
        || ! writeOnly.createSymbolicLink (file, true))
        return false;

    juce::MemoryBlock bytes;
    // Both must hold: the link resolves to an existing file, and reading it still fails.
    return file.existsAsFile() && ! file.loadFileAsData (bytes);
   #else
    juce::ignoreUnused (file);
    return false;
   #endif
}
} // namespace testsupport
