/*
 * Reaches into the editor's component tree for the benchmark: the Files page as the first tab of
 * the first TabbedComponent child, what the personal root row shows, and the Logout button found
 * by its text. DragCacheCopy runs one DragCache store on a thread of its own. It shares an atomic
 * end flag with that thread through a shared_ptr, and it reads the copy's progress from the
 * destination file's size rather than through the cache.
 */
#include "PageReach.h"

#include "DragCache.h"
#include "FileManagerView.h"
#include "LoginDialogJUCE.h"
#include "ScopeRootTexts.h"

namespace messagegaps
{
FileManagerView* filesPageOf (LoginDialogJUCE& editor)
{
    // Only the first TabbedComponent child counts; its tab 0 gives null when that tab is not a
    // FileManagerView.
    for (auto* child : editor.getChildren())
        if (auto* tabs = dynamic_cast<juce::TabbedComponent*> (child))
            return dynamic_cast<FileManagerView*> (tabs->getTabContentComponent (0));
    return nullptr;
}

ScopeRows personalRows (FileManagerView& page)
{
    auto* root = page.getRows().personalRootItem;
    if (root == nullptr || root->getNumSubItems() == 0)
        return ScopeRows::loading;

    auto* first = dynamic_cast<FileTreeItem*> (root->getSubItem (0));
    // A first row carrying the scope's loading text means the listing has not come back yet.
    if (first == nullptr || first->name == ScopeRootTexts::forScope (ScopeKind::personal).loading)
        return ScopeRows::loading;
    // Any other first row that is not a retry row, including an empty scope's text, counts as
    // listed.
    return first->isRetry ? ScopeRows::failed : ScopeRows::listed;
}

juce::Button* logoutButtonOf (FileManagerView& page)
{
    for (auto* child : page.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Logout")
            return button;
    return nullptr;
}

//==============================================================================
DragCacheCopy::DragCacheCopy (DragCache& cache, std::string key, juce::File source)
    : destination (cache.getFolder().getChildFile (
          DragCache::makeCacheFileName (key, source.getFileExtension().toStdString())))
{
    const auto bytes = source.getSize();
    // The key is moved and the flag's shared_ptr copied into the thread; the cache is held by
    // reference, so it must outlive this object.
    thread = std::thread ([&cache, key = std::move (key), source, bytes, ended = ended]
    {
        cache.store (key, source, "\"bench-etag\"", bytes);
        ended->store (true);
    });
}

DragCacheCopy::~DragCacheCopy()
{
    // The join waits for the store to finish, so the cache and source are not released while the
    // thread still uses them.
    if (thread.joinable())
        thread.join();
}

bool DragCacheCopy::isUnderWay() const
{
    // Checks only the destination path; a zero-byte source leaves it at size 0, which reads as not
    // under way.
    return destination.getSize() > 0;
}
} // namespace messagegaps
