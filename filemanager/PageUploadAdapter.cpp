/*
 * Implements UploadPage by forwarding to the owning FileManagerView. Getters read the page's
 * credentials, quota and project rows at call time, and status and progress calls go to its label
 * and bar. Questions and messages go through the page's DialogService, with upload icons and
 * message kinds translated into that service's icons.
 */
#include "PageUploadAdapter.h"

#include "FileManagerView.h"

namespace filemanager
{
UploadPage::Credentials PageUploadAdapter::getCredentials() const
{
    return { page.provider, page.accessToken };
}

UploadPage::Quota PageUploadAdapter::getQuota() const
{
    Quota quota;
    quota.usedMB = page.usedMB;
    quota.limitMB = page.limitMB;
    return quota;
}

std::string PageUploadAdapter::getProjectRole (const std::string& projectId) const
{
    // With no rows built yet, no project is known and the role is empty; an unknown project id
    // also gives an empty role.
    if (page.rows == nullptr)
        return {};

    const auto* entry = page.rows->findProject (projectId);
    return entry != nullptr ? entry->role : std::string();
}

void PageUploadAdapter::setStatusText (const juce::String& text)
{
    page.setStatusText (text);
}

void PageUploadAdapter::setLabelText (const juce::String& text)
{
    page.statusLabel.setText (text, juce::dontSendNotification);
}

void PageUploadAdapter::setProgress (double fraction)
{
    page.setProgress (fraction);
}

bool PageUploadAdapter::isProgressVisible() const
{
    return page.isProgressShown();
}

void PageUploadAdapter::hideProgress()
{
    page.hideProgress();
}

void PageUploadAdapter::ask (const Question& question, std::function<void (int)> answer)
{
    // Button i answers i; a dismissed dialog answers 0, as button 0 does.
    std::vector<ui::DialogService::Button> buttons;
    // Example: buttons "Replace" and "Skip" become ("Replace", 0) and ("Skip", 1).
    for (int i = 0; i < question.buttons.size(); ++i)
        buttons.push_back ({ question.buttons[i], i });

    // Only the warning icon is passed through; every other QuestionIcon shows as a question.
    const auto icon = question.icon == QuestionIcon::warning ? ui::DialogService::Icon::warning
                                                             : ui::DialogService::Icon::question;
    page.getDialogs().askChoice (icon, question.title, question.message, buttons, std::move (answer));
}

void PageUploadAdapter::showMessage (MessageKind kind, const juce::String& title, const juce::String& text)
{
    // Likewise, any MessageKind but warning shows as info.
    page.getDialogs().showMessage (kind == MessageKind::warning ? ui::DialogService::Icon::warning : ui::DialogService::Icon::info,
                                   title, text);
}

void PageUploadAdapter::relistScope (const std::string& scope, const std::string& projectId)
{
    // Reloads the roots that ScopeKey::rootsNamed gives for this scope and project.
    page.reloadRoots (ScopeKey::rootsNamed (scope, projectId));
}

void PageUploadAdapter::broadcastScopeChanged (const std::string& scope, const std::string& projectId)
{
    FileManagerView::broadcastScopeChanged (scope, projectId, &page);
}

void PageUploadAdapter::storageQuotaChanged (double limitMB, double usedMB)
{
    page.setStorageQuota (limitMB, usedMB);
}
} // namespace filemanager
