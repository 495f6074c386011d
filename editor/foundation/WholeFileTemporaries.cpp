#include "WholeFileTemporaries.h"

namespace wholefile::temporaries
{
namespace
{
juce::String prefixFor (const juce::File& target)
{
    return "." + target.getFileNameWithoutExtension() + "_temp";
}
} // namespace

juce::File makeFor (const juce::File& target)
{
    // Eight random hex digits: a name already there is another write's, so
    // another is drawn.
    for (;;)
    {
        const auto candidate = target.getSiblingFile (prefixFor (target) + juce::Uuid().toString().substring (0, 8)
                                                      + target.getFileExtension());
        if (! candidate.exists())
            return candidate;
    }
}

bool isTemporaryFor (const juce::String& name, const juce::File& target)
{
    const auto prefix = prefixFor (target);
    const auto extension = target.getFileExtension();
    if (name.length() < prefix.length() + 1 + extension.length() || ! name.startsWith (prefix) || ! name.endsWith (extension))
        return false;

    const auto digits = name.substring (prefix.length(), name.length() - extension.length());
    return digits.length() <= 8 && digits.containsOnly ("0123456789abcdef");
}

int removeStale (const juce::File& target, juce::int64 nowMs)
{
    // The pattern narrows the listing before anything is asked of each file
    // (a folder may hold thousands of the drag cache's copies); the name's
    // form decides.
    const auto pattern = prefixFor (target) + "*" + target.getFileExtension();
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, pattern, juce::File::findFiles))
    {
        if (! isTemporaryFor (entry.getFile().getFileName(), target))
            continue;

        const auto modified = entry.getModificationTime().toMilliseconds();
        if (modified > 0 && nowMs - modified >= staleAfterMs && entry.getFile().deleteFile())
            ++removed;
    }
    return removed;
}
} // namespace wholefile::temporaries
