#pragma once

#include "UploadPage.h"

class FileManagerView;

namespace filemanager
{
/** The Files page as its upload pipeline sees it: credentials, quota and
    project roles read from the page, texts and progress written to its status
    line and bar, questions and messages through its DialogService (so tests
    answer them), and the page's listing, broadcast and quota calls.

    Owned by the page, which destroys its pipeline before this. Message thread. */
class PageUploadAdapter final : public UploadPage
{
public:
    explicit PageUploadAdapter (FileManagerView& page) : page (page) {}

    Credentials getCredentials() const override;
    Quota getQuota() const override;
    std::string getProjectRole (const std::string& projectId) const override;

    void setStatusText (const juce::String& text) override;
    void setLabelText (const juce::String& text) override;
    void setProgress (double fraction) override;
    bool isProgressVisible() const override;
    void hideProgress() override;

    void ask (const Question& question, std::function<void (int)> answer) override;
    void showMessage (MessageKind kind, const juce::String& title, const juce::String& text) override;

    void relistScope (const std::string& scope, const std::string& projectId) override;
    void broadcastScopeChanged (const std::string& scope, const std::string& projectId) override;
    void storageQuotaChanged (double limitMB, double usedMB) override;

private:
    FileManagerView& page;
};
} // namespace filemanager
