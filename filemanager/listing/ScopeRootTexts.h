#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The texts a scope root shows: while the grant and the listing run, after a
    listing without rows, and on the retry row of a failed listing or grant. */
struct ScopeRootTexts
{
    juce::String loading;
    juce::String empty;
    juce::String listingError;
    juce::String grantError;

    /** The texts of "personal", "shared" or "project"; any other scope gets the personal ones. */
    static ScopeRootTexts forScope (const std::string& scope);
};
