#include "DownloadPartials.h"

#include <algorithm>
#include <cstring>

namespace itemcommands::partials
{
namespace
{
bool isLowerHex (const std::string& text)
{
    return std::all_of (text.begin(), text.end(), [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool isContinuationByte (char c)
{
    return (static_cast<unsigned char> (c) & 0xc0) == 0x80;
}

/** text cut to at most maxBytes bytes, never inside a UTF-8 character; a
    text with no place between characters after its first byte (which is no
    UTF-8) at maxBytes. */
std::string cutBetweenCharacters (const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    auto end = maxBytes;
    while (end > 0 && isContinuationByte (text[end]))
        --end;
    return text.substr (0, end > 0 ? end : maxBytes);
}
} // namespace

std::string nameFor (const std::string& targetName, const std::string& id)
{
    auto base = cutBetweenCharacters (targetName, maxBaseBytes);
    if (base.empty())
        base = "download";
    return base + "." + id + suffix;
}

bool isPartialName (const std::string& fileName)
{
    const auto suffixLength = std::strlen (suffix);
    if (fileName.size() < 1 + 1 + idDigits + suffixLength
        || fileName.compare (fileName.size() - suffixLength, suffixLength, suffix) != 0)
        return false;

    const auto idStart = fileName.size() - suffixLength - idDigits;
    return fileName[idStart - 1] == '.' && isLowerHex (fileName.substr (idStart, idDigits));
}

juce::File fileFor (const juce::File& target)
{
    // A target named as a partial file itself could meet its own name only
    // with its own id; another id is drawn then.
    const auto targetName = target.getFileName().toStdString();
    for (;;)
    {
        const auto name = nameFor (targetName, juce::Uuid().toString().toStdString().substr (0, idDigits));
        if (name != targetName)
            return target.getSiblingFile (juce::String::fromUTF8 (name.c_str()));
    }
}

int removeStale (const juce::File& folder, juce::int64 nowMs, const juce::File& keep)
{
    int removed = 0;
    for (const auto& found : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto& file = found.getFile();
        if (file == keep || ! isPartialName (file.getFileName().toStdString()))
            continue;
        // A time that cannot be read (0) may be a download under way.
        const auto modified = file.getLastModificationTime().toMilliseconds();
        if (modified > 0 && nowMs - modified >= staleAfterMs && file.deleteFile())
            ++removed;
    }
    return removed;
}
} // namespace itemcommands::partials
