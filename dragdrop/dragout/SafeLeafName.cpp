#include "SafeLeafName.h"

namespace dragout
{
namespace
{
/** Characters that make a name a path, a stream or a device on Windows, or
    that hide what a name says: C0 and C1 controls and DEL, and the bidi
    controls (embeddings, overrides, isolates and marks). "song" RLO "vaw.exe"
    shows as "songexe.wav": the override must not reach the disk, where the
    host's file dialog and the Explorer would draw it. */
bool isRefused (juce::juce_wchar c)
{
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
        return true;

    if (c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069))
        return true;

    return juce::String ("/\\:*?\"<>|").containsChar (c);
}

/** Windows opens a device, not a file, for these names, whatever their case,
    followed or not by an extension ("NUL.tar.gz" is NUL) and by spaces before
    it: CON, PRN, AUX, NUL, COM0-COM9 and LPT0-LPT9, the superscript forms
    COM¹ COM² COM³ LPT¹ LPT² LPT³, and the console's CONIN$ and CONOUT$. */
bool isReservedDeviceName (const juce::String& name)
{
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimCharactersAtEnd (" ").toUpperCase();

    for (const auto* device : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
        if (stem == device)
            return true;

    if (stem.length() != 4 || ! (stem.startsWith ("COM") || stem.startsWith ("LPT")))
        return false;

    const auto last = stem.getLastCharacter();
    return (last >= '0' && last <= '9') || last == 0x00b9 || last == 0x00b2 || last == 0x00b3;
}

/** At most maxLeafLength characters: the start of the name, then its
    extension when that is short; no trailing dots or spaces. */
juce::String cappedToLeafLength (const juce::String& name)
{
    if (name.length() <= maxLeafLength)
        return name;

    const auto dot = name.lastIndexOfChar ('.');
    const auto extension = (dot > 0 && name.length() - dot <= 16) ? name.substring (dot) : juce::String();
    return name.substring (0, maxLeafLength - extension.length()).trimCharactersAtEnd (". ") + extension;
}
} // namespace

juce::String makeSafeLeafName (const juce::String& serverName)
{
    juce::String name;
    for (auto p = serverName.getCharPointer(); ! p.isEmpty(); ++p)
        name += isRefused (*p) ? juce::juce_wchar ('_') : *p;

    // Windows drops trailing dots and spaces when it opens a name: "CON. "
    // is CON, and "a.wav." would not be the file written.
    name = name.trimCharactersAtEnd (". ").trimCharactersAtStart (" ");

    // On POSIX a leading '~' makes juce::File read the name as a home folder
    // ("~root"), not as a child of the drag's folder.
    if (name.startsWithChar ('~'))
        name = "_" + name.substring (1);

    // The device check looks at the capped name: a cut can leave "CON" and
    // spaces before the kept extension, which the trim makes "CON.wav".
    name = cappedToLeafLength (name);
    if (isReservedDeviceName (name))
        name = cappedToLeafLength ("_" + name);   // no device name begins with '_', cut or not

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
