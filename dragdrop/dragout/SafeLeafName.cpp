#include "SafeLeafName.h"

namespace dragout
{
namespace
{
bool isRefused (juce::juce_wchar c)
{
    return c < 0x20 || c == 0x7f || juce::String ("/\\:*?\"<>|").containsChar (c);
}

bool isReservedDeviceName (juce::String stem)
{
    stem = stem.trimCharactersAtEnd (" ").toUpperCase();

    for (const auto* name : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
        if (stem == name)
            return true;

    if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")))
        return stem.getLastCharacter() >= '1' && stem.getLastCharacter() <= '9';

    return false;
}
} // namespace

juce::String makeSafeLeafName (const juce::String& serverName)
{
    juce::String name;
    for (auto p = serverName.getCharPointer(); ! p.isEmpty(); ++p)
        name += isRefused (*p) ? juce::juce_wchar ('_') : *p;

    name = name.trimCharactersAtEnd (". ").trimCharactersAtStart (" ");

    // Windows takes "CON.txt" for the device too: the stem is what counts.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false);
    if (isReservedDeviceName (stem))
        name = "_" + name;

    if (name.length() > maxLeafLength)
    {
        const auto dot = name.lastIndexOfChar ('.');
        const auto extension = (dot > 0 && name.length() - dot <= 16) ? name.substring (dot) : juce::String();
        name = name.substring (0, maxLeafLength - extension.length()).trimCharactersAtEnd (". ") + extension;
    }

    if (name.isEmpty() || name.containsOnly ("."))
        return "download";

    return name;
}

juce::File childInside (const juce::File& folder, const juce::String& leafName)
{
    if (leafName.isEmpty() || leafName.containsAnyOf ("/\\:"))
        return {};

    const auto child = folder.getChildFile (leafName);
    if (child.getParentDirectory() != folder || child == folder)
        return {};

    return child;
}
} // namespace dragout
