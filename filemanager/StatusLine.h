#pragma once

#include <juce_core/juce_core.h>

namespace filemanager
{
/** When a temporary status text gives way to the signed-in text again. */
class StatusExpiry
{
public:
    static constexpr juce::int64 lifetimeMs = 10000;

    /** A temporary text was shown at now. */
    void started (juce::int64 nowMs) noexcept { expiryTime = nowMs + lifetimeMs; }

    /** True once, at the first tick at or after the expiry. */
    bool expiredAt (juce::int64 nowMs) noexcept;

    juce::int64 getExpiryTime() const noexcept { return expiryTime; }

private:
    juce::int64 expiryTime = 0;   // 0: nothing pending
};

/** The progress bar's value and whether it shows. */
class ProgressState
{
public:
    /** A negative value animates the bar. True when the bar was hidden. */
    bool set (double value) noexcept;

    /** True when the bar was shown. */
    bool hide() noexcept;

    /** One 50 ms tick of the animation; true when the value moved. */
    bool animate() noexcept;

    double value = 0.0;       // the bar reads this
    bool indeterminate = false;
    bool visible = false;
};
} // namespace filemanager
