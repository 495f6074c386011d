#pragma once

#include "TempFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

using testsupport::TempFolder;

/** True when two colours differ by at most tolerance in each channel. */
inline bool coloursMatch (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    auto close = [tolerance] (int x, int y) { return std::abs (x - y) <= tolerance; };
    return close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen())
        && close (a.getBlue(), b.getBlue()) && close (a.getAlpha(), b.getAlpha());
}
