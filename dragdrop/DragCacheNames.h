#pragma once

#include <string>

/** The names of the files in the drag cache's folder: the cached copies,
    named after their keys, and the files copies are written to until they
    are complete. What the cache may delete is decided here: only files of
    these two forms, never anything else a user put in its folder. */
namespace dragdrop::cachenames
{
/** Sixteen lower-case hex digits of two FNV-1a hashes of key, then the
    extension as it is. */
std::string makeCacheFileName (const std::string& key, const std::string& extension);

/** "" or a dot followed by a short run of characters that are neither
    separators, dots, ':' nor control characters. */
bool isPlainExtension (const std::string& extension);

/** True when localFile is exactly the name makeCacheFileName gives key with
    a plain extension. */
bool isOwnFileName (const std::string& key, const std::string& localFile);

/** True when fileName has the form of a cached copy of some key: sixteen
    lower-case hex digits, then a plain extension. */
bool isCopyName (const std::string& fileName);

/** True when fileName has the form of the file a copy is written to until
    it is complete: "." + a copy name + "." + 32 lower-case hex digits +
    ".partial". */
bool isPartialCopyName (const std::string& fileName);

/** The name of a copy's partial file for copy number copyId (32 lower-case
    hex digits). */
std::string partialCopyName (const std::string& copyName, const std::string& copyId);

/** Letters, digits and - . _ ~ stay; every other byte becomes %XX: the
    parts of a key hold no '/'. */
std::string percentEscape (const std::string& text);

/** The key of one blob as one user sees it: the user, the scope and the
    project are part of it, so that one user's or one scope's copy is never
    handed out for another's blob of the same path. */
std::string makeKey (const std::string& userId, const std::string& scope,
                     const std::string& projectId, const std::string& blobPath);

/** True when key was made by makeKey for userId. */
bool isKeyOfUser (const std::string& key, const std::string& userId);
} // namespace dragdrop::cachenames
