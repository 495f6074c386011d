#include "StatusLine.h"

namespace filemanager
{
bool StatusExpiry::expiredAt (juce::int64 nowMs) noexcept
{
    if (expiryTime == 0 || nowMs < expiryTime)
        return false;

    expiryTime = 0;
    return true;
}

bool ProgressState::set (double newValue) noexcept
{
    indeterminate = newValue < 0.0;
    value = indeterminate ? 0.0 : newValue;

    const bool wasHidden = ! visible;
    visible = true;
    return wasHidden;
}

bool ProgressState::hide() noexcept
{
    value = 0.0;
    indeterminate = false;

    const bool wasVisible = visible;
    visible = false;
    return wasVisible;
}

bool ProgressState::animate() noexcept
{
    if (! indeterminate || ! visible)
        return false;

    value += 0.03;
    if (value > 1.0)
        value = 0.0;
    return true;
}
} // namespace filemanager
