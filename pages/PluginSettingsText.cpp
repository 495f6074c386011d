/*
 * Reads and writes the settings file's plain-text format of one key:value line per setting.
 * readInto decodes the bytes, splits them into lines and hands each to applyLine, which takes a
 * value only when its key is known and its number lies within that key's range. format writes the
 * five lines back out in a fixed order. withChanges joins the two: it starts from the caller's
 * values, lets the file's valid lines override them, then puts back the caller's values for the
 * changed settings before formatting.
 */
#include "PluginSettingsText.h"

#include <juce_core/juce_core.h>

#include <climits>

namespace pluginsettings
{
namespace
{
/** Reads a value the way atoi does (leading blanks, one sign, digits up to the
    first other character, 0 when there are none), but saturates instead of
    overflowing, so no file content can make it misbehave. */
int readLeadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    // At most one sign is taken, so "--5" reads no digits and gives 0.
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    // Each step caps the value at INT_MAX + 1, so the long long never overflows; the extra 1 lets
    // "-2147483648" come out as exactly INT_MIN, while "99999999999" stops at 2147483648 and,
    // being positive, is limited to INT_MAX.
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (value * 10 + static_cast<long long> (*p - '0'), static_cast<long long> (INT_MAX) + 1);

    value = negative ? -value : value;
    return static_cast<int> (juce::jlimit (static_cast<long long> (INT_MIN), static_cast<long long> (INT_MAX), value));
}

void applyLine (const juce::String& line, Values& values)
{
    const auto colon = line.indexOfChar (':');
    // A line with no colon, or with more than one, is skipped whole: "rowHeight:3:0" changes
    // nothing.
    if (colon < 0 || line.lastIndexOfChar (':') != colon)
        return;

    const auto key = line.substring (0, colon).trim();
    // The number is read atoi-style after trimming, so "rowHeight: 30px" gives 30, and
    // "rowHeight:abc" gives 0, which is then out of range and skipped.
    const auto value = readLeadingInteger (line.substring (colon + 1).trim());

    // A number outside its range leaves the field alone (rowHeight:10 is ignored).
    // autoCleanupEnabled has no range: any non-zero number turns it on, and text with no digits
    // reads as 0 and turns it off.
    if (key == "rowHeight" && value >= 14 && value <= 48)
        values.rowHeight = value;
    else if (key == "windowWidth" && value >= 300 && value <= 3000)
        values.windowWidth = value;
    else if (key == "windowHeight" && value >= 300 && value <= 3000)
        values.windowHeight = value;
    else if (key == "autoCleanupEnabled")
        values.autoCleanupEnabled = (value != 0);
    else if (key == "autoCleanupDays" && value >= 1 && value <= 30)
        values.autoCleanupDays = value;
}

void copySetting (Setting setting, const Values& source, Values& target) noexcept
{
    switch (setting)
    {
        case Setting::rowHeight:
            target.rowHeight = source.rowHeight;
            break;
        // Width and height travel together, so changing one dimension always writes the other from
        // the same source.
        case Setting::windowSize:
            target.windowWidth = source.windowWidth;
            target.windowHeight = source.windowHeight;
            break;
        case Setting::autoCleanupEnabled:
            target.autoCleanupEnabled = source.autoCleanupEnabled;
            break;
        case Setting::autoCleanupDays:
            target.autoCleanupDays = source.autoCleanupDays;
            break;
    }
}
} // namespace

bool Values::operator== (const Values& o) const noexcept
{
    return rowHeight == o.rowHeight && windowWidth == o.windowWidth && windowHeight == o.windowHeight
        && autoCleanupEnabled == o.autoCleanupEnabled && autoCleanupDays == o.autoCleanupDays;
}

void readInto (const std::string& fileText, Values& values)
{
    // Decoded as the framework reads a text file: UTF-8, or UTF-16 after its
    // byte-order mark.
    juce::MemoryInputStream in (fileText.data(), fileText.size(), false);
    // Lines are applied in file order, so a later valid line for a key overwrites an earlier one.
    for (const auto& line : juce::StringArray::fromLines (in.readEntireStreamAsString()))
        applyLine (line, values);
}

std::string format (const Values& values)
{
    // The keys are spelled exactly as applyLine compares them, so reading this text back gives the
    // same values whenever each lies within its range.
    return "rowHeight:" + std::to_string (values.rowHeight) + "\r\n"
         + "windowWidth:" + std::to_string (values.windowWidth) + "\r\n"
         + "windowHeight:" + std::to_string (values.windowHeight) + "\r\n"
         + "autoCleanupEnabled:" + (values.autoCleanupEnabled ? "1" : "0") + "\r\n"
         + "autoCleanupDays:" + std::to_string (values.autoCleanupDays) + "\r\n";
}

std::string withChanges (const std::string& fileText, const Values& mine, const std::vector<Setting>& changed)
{
    // Example: mine has rowHeight 30, the file says rowHeight 25 and windowWidth 800, and changed
    // holds only rowHeight. readInto yields 25 and 800, copySetting puts back 30, and the text
    // written holds 30 and 800.
    auto values = mine;
    readInto (fileText, values);
    for (const auto setting : changed)
        copySetting (setting, mine, values);
    return format (values);
}
} // namespace pluginsettings
