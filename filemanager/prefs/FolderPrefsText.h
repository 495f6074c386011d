#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

/** The lines of folder_prefs.txt, as text. Pure functions over the file's
    bytes (UTF-8); any thread.

    The Files page writes "upload:", "download:", "projectSort:",
    "folderStates:saved", "openFolder:" and "containerOpen:" lines; the
    Projects page writes one "projectListSort:" line, which the Files page
    does not read but carries over when it rewrites the file. */
namespace folderprefs
{
inline constexpr const char* fileName = "folder_prefs.txt";
inline constexpr const char* projectListSortPrefix = "projectListSort:";

/** What a file says, line by line. Folders are the texts of the lines in
    file order: which of them still exist is for the reader of the file to
    decide (the last existing one wins). */
struct Parsed
{
    std::vector<std::string> uploadFolders, downloadFolders;
    int projectSortMode = 0;
    bool folderStatesSaved = false;
    std::map<std::string, std::set<std::string>> savedOpenFolders;
    std::map<std::string, bool> containerOpenStates;   // a later line for a key wins

    /** The last "projectListSort:" line, without trailing white space; empty without one. */
    std::string projectListSortLine;
};

/** What the Files page writes. */
struct Snapshot
{
    std::string uploadFolder, downloadFolder;   // full paths, "" when unset
    int projectSortMode = 0;
    std::map<std::string, std::set<std::string>> openFolders;
    std::vector<std::pair<std::string, bool>> containerOpen;   // in row order

    /** Written last, as it is; empty writes nothing. */
    std::string projectListSortLine;
};

/** "newest" (0, and any value but 1 and 2), "name_asc" (1), "name_desc" (2). */
const char* sortModeName (int mode) noexcept;

/** 1 for "name_asc", 2 for "name_desc", 0 for anything else. */
int sortModeFromName (const std::string& name);

/** Splits the rest of an "openFolder:" or "containerOpen:" line into the
    folder-state key and what follows the ':' that ends it. A key is
    "project:" and an id without ':', or a text without ':'; the text after
    it may hold ':'. The key is empty when the line names none. */
std::pair<std::string, std::string> splitKey (const std::string& rest);

/** Reads the file's text. Lines end at LF, CRLF or a lone CR; a line that
    matches no known form, or names an empty key or path, is skipped alone. */
Parsed parse (const std::string& fileText);

/** The file's new text, every line ending in CRLF. A folder, key or path
    holding a line break cannot stand on one line and is left out (a folder
    as an empty path), so no value can add a line of its own. */
std::string format (const Snapshot& snapshot);
} // namespace folderprefs
