#include "StorageText.h"

#include <cmath>

namespace filemanager
{
juce::String formatStorageAmount (double megabytes)
{
    const bool gigabytes = megabytes >= 1024.0;
    const double value = gigabytes ? megabytes / 1024.0 : megabytes;
    const double whole = std::round (value);

    const auto number = std::abs (value - whole) < 0.01 ? juce::String (static_cast<juce::int64> (whole))
                                                        : juce::String (value, 1);
    return number + (gigabytes ? " GB" : " MB");
}

juce::String formatProjectStorage (double megabytes, const std::string& role)
{
    auto roleText = juce::String::fromUTF8 (role.c_str());
    roleText = roleText.substring (0, 1).toUpperCase() + roleText.substring (1);
    return formatStorageAmount (megabytes) + juce::String::fromUTF8 (" \xe2\x80\x93 ") + roleText;
}
} // namespace filemanager
