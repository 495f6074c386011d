/*
 * Computes the product's data folder path and converts physical pixel sizes to logical ones, with
 * a display-scale override for tests held in one file-level variable.
 */
#include "AppDataDirectory.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::File getAppDataDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("quillmere");
}

namespace
{
double displayScaleForTesting = 0.0;
} // namespace

void toLogicalSize (juce::ComponentPeer* peer, int& width, int& height)
{
    if (peer == nullptr)
        return;

    const auto scale = displayScaleForTesting > 0.0 ? displayScaleForTesting : peer->getPlatformScaleFactor();
    if (scale > 1.0)
    {
        // At scale 1.5, a size of 1000 by 601 becomes 666 by 400.
        width  = static_cast<int> (width / scale);
        height = static_cast<int> (height / scale);
    }
}

void setDisplayScaleForTesting (double scale) noexcept
{
    displayScaleForTesting = scale;
}
