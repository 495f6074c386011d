#pragma once

#include "ScopeKey.h"

#include <juce_core/juce_core.h>

/** The texts a scope root shows: while the grant and the listing run, after a
    listing without rows, and on the retry row of a failed listing or grant. */
struct ScopeRootTexts
{
    juce::String loading;
    juce::String empty;
    juce::String listingError;
    juce::String grantError;

    static ScopeRootTexts forScope (ScopeKind kind);
};
