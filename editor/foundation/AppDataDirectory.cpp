#include "AppDataDirectory.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::File getAppDataDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("quillmere");
}

void toLogicalSize (juce::ComponentPeer* peer, int& width, int& height)
{
    if (peer == nullptr)
        return;

    const auto scale = peer->getPlatformScaleFactor();
    if (scale > 1.0)
    {
        width  = static_cast<int> (width / scale);
        height = static_cast<int> (height / scale);
    }
}
