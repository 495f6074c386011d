#include "PagePortAdapter.h"

#include "FileManagerView.h"

namespace filemanager
{
backend::UserRef PagePortAdapter::getUser() const { return page.getSignedInUser(); }

void PagePortAdapter::setStatusText (const juce::String& text) { page.setStatusText (text); }
void PagePortAdapter::setLabelText (const juce::String& text)  { status.setLabelText (text); }
void PagePortAdapter::setProgress (double value)               { page.setProgress (value); }
bool PagePortAdapter::isProgressVisible() const                { return status.isProgressShown(); }
void PagePortAdapter::hideProgress()                           { page.hideProgress(); }

PagePort::Quota PagePortAdapter::getQuota() const
{
    Quota quota;
    quota.usedMB = page.getUsedMB();
    quota.limitMB = page.getLimitMB();
    return quota;
}

void PagePortAdapter::setStorageQuota (double limitMB, double usedMB) { page.setStorageQuota (limitMB, usedMB); }

ui::DialogService& PagePortAdapter::getDialogs() { return page.getDialogs(); }
juce::int64 PagePortAdapter::nowMs() const       { return page.nowMs(); }

void PagePortAdapter::reload (const ScopeSet& changed) { page.reload (changed); }

void PagePortAdapter::broadcastScopeChanged (const ScopeSet& changed)
{
    FileManagerView::broadcastScopeChanged (changed, &page);
}

backend::ProjectRole PagePortAdapter::getProjectRole (const std::string& projectId) const
{
    const auto* entry = page.getRows().findProject (projectId);
    return entry != nullptr ? entry->role : backend::ProjectRole::unknown;
}

void PagePortAdapter::projectRenamed (const std::string& projectId, const juce::String& newName)
{
    if (auto* entry = page.getRows().findProject (projectId))
        entry->name = newName.toStdString();
    page.loadProjects();   // the new list rebuilds the folder rows with the new name
}

std::vector<std::string> PagePortAdapter::activeQuickShareFolders() const
{
    return page.getCommands().links().activeFolders();
}

juce::File PagePortAdapter::getDownloadFolder() const { return page.getLastDownloadDirectory(); }

void PagePortAdapter::downloadFolderChosen (const juce::File& folder)
{
    page.setLastDownloadDirectory (folder);
    page.saveFolderPreferences();
}
} // namespace filemanager
