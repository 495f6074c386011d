#pragma once

#include "ProviderIconData.h"

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <array>

/** The sign-in buttons' provider logos at the size the buttons draw them.
    Each embedded PNG is decoded and scaled once per process, the first time
    an editor asks: decoding the large logos is most of the work of opening
    an editor, and every editor shows the same small images.

    The images are shared, read-only; JUCE deletes the set at shutdown.
    Message thread only. */
class ProviderIconSet : private juce::DeletedAtShutdown
{
public:
    ProviderIconSet() = default;
    ~ProviderIconSet() override;

    /** The logo, size pixels square (the Microsoft images show their mark
        only); invalid when its file could not be decoded. */
    juce::Image get (ProviderIcon icon, int size);

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ProviderIconSet)

private:
    static juce::Image decode (ProviderIcon icon, int size);

    static constexpr auto iconCount = static_cast<std::size_t> (ProviderIcon::count);
    std::array<juce::Image, iconCount> images;
    std::array<bool, iconCount> decoded {};
    int decodedSize = 0;

    JUCE_DECLARE_NON_COPYABLE (ProviderIconSet)
};
