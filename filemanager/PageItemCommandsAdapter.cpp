/*
 * Passes each item-command request to the FileManagerView it was given, reading and writing the
 * page's members directly. These members are its credentials, status label, rows, links and
 * download folder. It keeps only a reference, so the page must outlive it.
 */
#include "PageItemCommandsAdapter.h"

#include "FileManagerView.h"
#include "PageStructure.h"

namespace filemanager
{
PageItemCommandsAdapter::Credentials PageItemCommandsAdapter::getCredentials() const
{
    return { page.provider, page.accessToken };
}

ui::DialogService& PageItemCommandsAdapter::getDialogs()
{
    return page.getDialogs();
}

void PageItemCommandsAdapter::setStatusText (const juce::String& text)
{
    page.setStatusText (text);
}

void PageItemCommandsAdapter::setLabelText (const juce::String& text)
{
    // This writes the label without sending a change notification, unlike setStatusText, which
    // goes through the page.
    page.statusLabel.setText (text, juce::dontSendNotification);
}

void PageItemCommandsAdapter::setProgress (double fraction)
{
    page.setProgress (fraction);
}

void PageItemCommandsAdapter::hideProgress()
{
    page.hideProgress();
}

void PageItemCommandsAdapter::storageQuotaChanged (double limitMB, double usedMB)
{
    page.setStorageQuota (limitMB, usedMB);
}

void PageItemCommandsAdapter::relistScope (const std::string& scope, const std::string& projectId)
{
    // Only "project" with an id relists a single project. Any other scope, including "project"
    // with an empty id, is passed on as a scope name.
    if (scope == "project" && ! projectId.empty())
        page.populateProjectFiles (projectId);
    else
        page.populateFileTreeFromAzure (juce::String::fromUTF8 (scope.c_str()));
}

void PageItemCommandsAdapter::broadcastScopeChanged (const std::string& scope, const std::string& projectId)
{
    FileManagerView::broadcastScopeChanged (scope, projectId, &page);
}

void PageItemCommandsAdapter::projectRenamed (const std::string& projectId, const juce::String& newName)
{
    // An unknown id leaves the rows as they are, but the project list is reloaded all the same.
    if (auto* entry = page.rows->findProject (projectId))
        entry->name = newName.toStdString();
    page.loadProjects();   // the new list rebuilds the folder rows with the new name
}

std::vector<std::string> PageItemCommandsAdapter::activeQuickShareFolders() const
{
    return page.structure->links().activeFolders();
}

juce::File PageItemCommandsAdapter::getDownloadFolder() const
{
    return page.lastDownloadDirectory;
}

void PageItemCommandsAdapter::downloadFolderChosen (const juce::File& folder)
{
    // The folder is set before the save, so the preferences written include it.
    page.lastDownloadDirectory = folder;
    page.saveFolderPreferences();
}
} // namespace filemanager
