#include "StoppableCopy.h"

#include <vector>

namespace dragdrop
{
namespace
{
// A stop is noticed within a block. Measured on a gigabyte just written (its
// pages still going to the disk): blocks of 64 KiB copy it in under a
// second, blocks of 256 KiB or more take several times as long, as the
// kernel throttles large writes harder.
constexpr int blockSize = 64 * 1024;

bool copyBlocks (juce::FileInputStream& in, juce::FileOutputStream& out, const std::function<bool()>& stopped)
{
    std::vector<char> block (blockSize);
    for (;;)
    {
        if (stopped && stopped())
            return false;

        const auto read = in.read (block.data(), blockSize);
        if (read < 0 || in.getStatus().failed())
            return false;
        if (read == 0)
            break;
        if (! out.write (block.data(), static_cast<size_t> (read)))
            return false;
    }
    return out.getStatus().wasOk();
}
} // namespace

bool copyFileUnlessStopped (const juce::File& source, const juce::File& target, const std::function<bool()>& stopped)
{
    bool copied = false;
    {
        juce::FileInputStream in (source);
        if (! in.openedOk() || ! target.deleteFile())
            return false;

        // Unbuffered: every block is written when write() returns, so its
        // result is the copy's. No flush to the disk either: the cache's copy
        // is as durable as the download it came from, and waiting for the
        // disk would cost seconds per gigabyte.
        juce::FileOutputStream out (target, 0);
        copied = out.openedOk() && copyBlocks (in, out, stopped);
    }

    // Both streams are closed here: Windows deletes no file still open.
    if (! copied)
        target.deleteFile();
    return copied;
}
} // namespace dragdrop
