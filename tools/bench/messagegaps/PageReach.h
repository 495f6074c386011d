#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class DragCache;
class FileManagerView;
class LoginDialogJUCE;

/** Everything the benchmark reads or does below the editor's and the pages'
    public calls, kept in this one file: the Files page as the editor's first
    tab, what its personal root row shows, its Logout button, and a store into
    the drag cache as a drag-out's fetch makes it. When those classes change
    shape, this file is the one to adjust. Message thread, except where said. */
namespace messagegaps
{
/** The editor's Files page; null before its pages exist. */
FileManagerView* filesPageOf (LoginDialogJUCE& editor);

/** What the personal root row holds: its loading row, the listing's rows
    (or the text of an empty scope), or the retry row of a failed listing. */
enum class ScopeRows { loading, listed, failed };
ScopeRows personalRows (FileManagerView& page);

/** The Files page's own Logout button; null when there is none. */
juce::Button* logoutButtonOf (FileManagerView& page);

/** DragCache::store of one file on a thread of its own, as a drag-out's fetch
    thread stores the file it fetched. The copy's progress is read from the
    cache folder, never through the cache's lock. */
class DragCacheCopy
{
public:
    DragCacheCopy (DragCache& cache, std::string key, juce::File source);

    /** Joins the thread: the copy runs to its end first. */
    ~DragCacheCopy();

    /** The copy has bytes in the cache folder: in its partial file while it
        runs, in the cached file once complete. */
    bool isUnderWay() const;

    /** Any thread. */
    bool hasEnded() const noexcept { return ended->load(); }

private:
    juce::File destination;
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>> (false);
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (DragCacheCopy)
};
} // namespace messagegaps
