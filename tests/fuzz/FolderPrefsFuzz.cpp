// folder_prefs.txt as anything may have left it: the Files page reads it
// without failing, and what it reads, written back the way the page writes
// it, reads back the same: every open folder under its key (paths with ':'
// included), every root's open state, the sort mode, the folders and the
// Projects page's carried line. Writing what was read back changes nothing
// more, and every written line ends in CRLF.

#include "FolderPrefsText.h"
#include "FuzzCheck.h"

namespace
{
folderprefs::Snapshot asThePageWrites (const folderprefs::Parsed& parsed)
{
    folderprefs::Snapshot snapshot;
    snapshot.uploadFolder = parsed.uploadFolders.empty() ? std::string() : parsed.uploadFolders.back();
    snapshot.downloadFolder = parsed.downloadFolders.empty() ? std::string() : parsed.downloadFolders.back();
    snapshot.projectSortMode = parsed.projectSortMode;
    snapshot.openFolders = parsed.savedOpenFolders;
    snapshot.projectListSortLine = parsed.projectListSortLine;

    // The page always has both roots, and writes their lines first.
    const auto openState = [&parsed] (const std::string& key)
    {
        const auto found = parsed.containerOpenStates.find (key);
        return found == parsed.containerOpenStates.end() || found->second;
    };
    snapshot.containerOpen.emplace_back ("personal", openState ("personal"));
    snapshot.containerOpen.emplace_back ("shared", openState ("shared"));
    for (const auto& [key, open] : parsed.containerOpenStates)
        if (key != "personal" && key != "shared")
            snapshot.containerOpen.emplace_back (key, open);
    return snapshot;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto first = folderprefs::parse (fuzz::textOf (data, size));

    for (const auto& [key, paths] : first.savedOpenFolders)
    {
        fuzz::require (! key.empty(), "no empty key");
        for (const auto& path : paths)
            fuzz::require (! path.empty(), "no empty path");
    }
    fuzz::require (first.projectSortMode >= 0 && first.projectSortMode <= 2, "a known sort mode");

    const auto snapshot = asThePageWrites (first);
    const auto written = folderprefs::format (snapshot);

    for (std::size_t i = 0; i < written.size(); ++i)
    {
        if (written[i] == '\r')
            fuzz::require (i + 1 < written.size() && written[i + 1] == '\n', "a CR only before LF");
        if (written[i] == '\n')
            fuzz::require (i > 0 && written[i - 1] == '\r', "every line ends in CRLF");
    }

    const auto second = folderprefs::parse (written);
    fuzz::require (second.savedOpenFolders == snapshot.openFolders, "the open folders read back under their keys");
    fuzz::require (second.folderStatesSaved, "the states read back as saved");
    fuzz::require (second.projectSortMode == snapshot.projectSortMode, "the sort mode reads back");
    fuzz::require (second.uploadFolders == std::vector<std::string> { snapshot.uploadFolder }, "the upload folder reads back");
    fuzz::require (second.downloadFolders == std::vector<std::string> { snapshot.downloadFolder }, "the download folder reads back");
    fuzz::require (second.projectListSortLine == snapshot.projectListSortLine, "the Projects page's line is carried");

    std::map<std::string, bool> containers;
    for (const auto& [key, open] : snapshot.containerOpen)
        containers[key] = open;
    fuzz::require (second.containerOpenStates == containers, "every root's open state reads back");

    fuzz::require (folderprefs::format (asThePageWrites (second)) == written, "writing again changes nothing");
    return 0;
}
