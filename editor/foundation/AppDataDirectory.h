#pragma once

#include <juce_core/juce_core.h>

namespace juce { class ComponentPeer; }

/** The product's folder under the user's application-data directory. Only
    computes the path: whoever writes there creates the folder first. */
juce::File getAppDataDirectory();

/** Converts a size in the host's physical pixels into the editor's logical
    pixels using the peer's scale factor. A null peer, or a factor of 1.0 or
    less, leaves the values unchanged; results are truncated toward zero. */
void toLogicalSize (juce::ComponentPeer* peer, int& width, int& height);

/** For tests: toLogicalSize takes this factor in place of every peer's own,
    a display scale that a plug-in window on a test machine never reports;
    0 (the default) gives the peers' own back. Message thread only. */
void setDisplayScaleForTesting (double scale) noexcept;
