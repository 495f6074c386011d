/*
 * Builds and checks the names the drag cache uses. A copy's file name is a 16-digit hex hash of
 * its key plus a checked extension, and its partial file wraps that name with a copy id. A key
 * starts with an escaped user, scope and project, so its owner can be tested by prefix. Each check
 * accepts only the exact shape its builder produces.
 */
#include "DragCacheNames.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace dragdrop::cachenames
{
namespace
{
// Two 32-bit halves of eight hex digits each.
constexpr size_t hashDigits = 16;
constexpr size_t maxExtensionLength = 32;
constexpr const char* partialSuffix = ".partial";
constexpr size_t copyIdDigits = 32;   // juce::Uuid::toString()

/** Lower-case hex digits only, at least one. */
bool isLowerHex (const std::string& text)
{
    return ! text.empty() && std::all_of (text.begin(), text.end(), [] (char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}
} // namespace

std::string makeCacheFileName (const std::string& key, const std::string& extension)
{
    // a runs FNV-1a over the key's bytes, and b runs the same loop with the two constants swapped,
    // so the halves differ. An empty key keeps both start values and still names a file.
    std::uint64_t a = 0xcbf29ce484222325ULL;
    std::uint64_t b = 0x100000001b3ULL;
    for (const auto c : key)
    {
        const auto byte = static_cast<unsigned char> (c);
        a = (a ^ byte) * 0x100000001b3ULL;
        b = (b ^ byte) * 0xcbf29ce484222325ULL;
    }

    // Sixteen digits plus the terminator: each half is masked to 32 bits, so each %08x writes
    // exactly eight digits.
    char digits[hashDigits + 1] {};
    std::snprintf (digits, sizeof (digits), "%08x%08x",
                   static_cast<unsigned int> (a & 0xffffffffu),
                   static_cast<unsigned int> (b & 0xffffffffu));
    return std::string (digits) + extension;
}

bool isPlainExtension (const std::string& extension)
{
    if (extension.empty())
        return true;

    // The leading dot is the only dot allowed: ".wav" passes, ".tar.gz" fails on its second dot,
    // and a lone "." passes because the range after it is empty.
    if (extension.front() != '.' || extension.size() > maxExtensionLength)
        return false;

    return std::none_of (extension.begin() + 1, extension.end(), [] (char c)
    {
        const auto b = static_cast<unsigned char> (c);
        return b < 0x20 || b == 0x7f || c == '/' || c == '\\' || c == ':' || c == '.';
    });
}

bool isOwnFileName (const std::string& key, const std::string& localFile)
{
    // isCopyName runs first, so the name has at least sixteen characters before substr skips them.
    // The name must then equal the one rebuilt from key with its own extension.
    return isCopyName (localFile) && localFile == makeCacheFileName (key, localFile.substr (hashDigits));
}

bool isCopyName (const std::string& fileName)
{
    return fileName.size() >= hashDigits && isLowerHex (fileName.substr (0, hashDigits))
        && isPlainExtension (fileName.substr (hashDigits));
}

bool isPartialCopyName (const std::string& fileName)
{
    // "." + copy name + "." + copy id + ".partial"
    const std::string suffix = partialSuffix;
    // A name shorter than 1 + 16 + 1 + 32 + 8 = 58 characters cannot hold every part.
    if (fileName.size() < 1 + hashDigits + 1 + copyIdDigits + suffix.size() || fileName.front() != '.'
        || fileName.compare (fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;

    const auto copyIdStart = fileName.size() - suffix.size() - copyIdDigits;
    if (fileName[copyIdStart - 1] != '.' || ! isLowerHex (fileName.substr (copyIdStart, copyIdDigits)))
        return false;

    // For ".0123456789abcdef.wav.<32 digits>.partial" (62 characters), copyIdStart is 22, so the
    // copy name is the 20 characters from index 1.
    return isCopyName (fileName.substr (1, copyIdStart - 2));
}

std::string partialCopyName (const std::string& copyName, const std::string& copyId)
{
    return "." + copyName + "." + copyId + partialSuffix;
}

std::string percentEscape (const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const auto c : text)
    {
        const auto b = static_cast<unsigned char> (c);
        // Uses uppercase hex, so a space becomes %20 and '/' becomes %2F.
        if (std::isalnum (b) != 0 || b == '-' || b == '.' || b == '_' || b == '~')
            out += static_cast<char> (b);
        else
            out += { '%', hex[b >> 4], hex[b & 15] };
    }
    return out;
}

namespace
{
std::string userKeyPrefix (const std::string& userId)
{
    // The trailing "/scope:" ends the user part, so keys of user "ab" never match user "a"'s
    // prefix.
    return "user:" + percentEscape (userId) + "/scope:";
}
} // namespace

std::string makeKey (const std::string& userId, const std::string& scope,
                     const std::string& projectId, const std::string& blobPath)
{
    // The three escaped parts hold no '/', so the blob path that follows them
    // can never be mistaken for one of them.
    return userKeyPrefix (userId) + percentEscape (scope) + "/project:" + percentEscape (projectId) + "/" + blobPath;
}

bool isKeyOfUser (const std::string& key, const std::string& userId)
{
    return key.rfind (userKeyPrefix (userId), 0) == 0;
}
} // namespace dragdrop::cachenames
