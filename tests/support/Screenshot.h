#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
/** The folder for files a test leaves for people to look at, such as
    screenshots: $QM_ARTIFACTS_DIR/<kind>, else artifacts/<kind> in the build
    folder. Created when missing. */
juce::File artifactsFolder (const juce::String& kind);

/** Renders the component as it is now and writes it as <name>.png into
    artifactsFolder ("screenshots"); returns the file, or an empty one when
    nothing could be rendered or written. */
juce::File saveScreenshot (juce::Component& component, const juce::String& name);
} // namespace testsupport
