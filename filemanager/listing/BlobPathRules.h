#pragma once

#include <cstddef>
#include <string>

/** The one check for every blob path the Files page creates or sends: new
    folders, uploads, renames, moves, copies, deletes, downloads. Pure
    functions; any thread. */
namespace listing::pathrules
{
    /** Where a path comes from. A path the user typed (or the page composed
        from typed names) may have no empty segment; a path as the service
        listed it, like "a//b.txt", stays usable as listed. */
    enum class PathSource
    {
        typedByUser,
        listed
    };

    /** Why the relative path (without the scope's prefix) may not be created
        or sent; nullptr when it may. Refused: an empty path, a "." or ".."
        segment, two consecutive dots anywhere (the tree would not show the
        blob), a backslash, a control character (C0, DEL, C1), a bidi control
        character, text that is not UTF-8, a segment longer than
        maxSegmentBytes, a path longer than maxPathBytes less prefixBytes,
        more than maxSegments segments, and, for typed paths, an empty segment
        other than a folder marker's trailing "/". */
    const char* refusalOfPath (const std::string& relativePath, PathSource source, std::size_t prefixBytes = 0);

    /** One name the user typed for a file or folder: as refusalOfPath for a
        one-segment typed path, and no "/" in it. */
    const char* refusalOfName (const std::string& name);

    /** Whether path is folder itself or lies below it: "a" covers "a" and
        "a/b", never "ab". An empty folder covers nothing (a scope's root is
        no folder a row can be moved into itself through). */
    bool isAtOrUnder (const std::string& path, const std::string& folder);

    /** True when refusalOfPath gives nullptr. */
    inline bool isAcceptablePath (const std::string& relativePath, PathSource source, std::size_t prefixBytes = 0)
    {
        return refusalOfPath (relativePath, source, prefixBytes) == nullptr;
    }

    /** The service's limit on a whole blob name, prefix included. */
    inline constexpr std::size_t maxPathBytes = 1024;

    /** A name that a download writes to a local folder: the file systems' limit. */
    inline constexpr std::size_t maxSegmentBytes = 255;

    /** The service's limit on path segments of one blob name. */
    inline constexpr std::size_t maxSegments = 254;
}
