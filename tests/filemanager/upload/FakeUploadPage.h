#pragma once

#include <UploadPage.h>

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

/** A Files page that records what the pipeline tells it and answers its
    questions through a function the test sets (asynchronously, as a modal
    dialog would). */
class FakeUploadPage : public UploadPage
{
public:
    Credentials credentials;
    Quota quota;
    std::map<std::string, std::string> projectRoles;

    /** Runs when the pipeline reads the quota: between the existence check and the upload. */
    std::function<void()> onQuotaRead;
    std::function<int (const Question&)> answer = [] (const Question&) { return 0; };
    std::function<void (double)> onProgress;

    struct Message
    {
        MessageKind kind;
        juce::String title, text;
    };
    using ScopeRef = std::pair<std::string, std::string>;

    juce::StringArray statusTexts, labelTexts;
    std::vector<double> progress;
    bool progressVisible = false;
    int progressHides = 0;
    std::vector<Question> questions;
    std::vector<Message> messages;
    std::vector<ScopeRef> relists, broadcasts;
    std::vector<std::pair<double, double>> quotaChanges;   // limit, used

    Credentials getCredentials() const override { return credentials; }
    Quota getQuota() const override;
    std::string getProjectRole (const std::string& projectId) const override;

    void setStatusText (const juce::String& text) override { statusTexts.add (text); }
    void setLabelText (const juce::String& text) override { labelTexts.add (text); }
    void setProgress (double fraction) override;
    bool isProgressVisible() const override { return progressVisible; }
    void hideProgress() override { progressVisible = false; ++progressHides; }
    void ask (const Question& question, std::function<void (int)> answerWith) override;
    void showMessage (MessageKind kind, const juce::String& title, const juce::String& text) override
    {
        messages.push_back ({ kind, title, text });
    }
    void relistScope (const std::string& scope, const std::string& projectId) override { relists.emplace_back (scope, projectId); }
    void broadcastScopeChanged (const std::string& scope, const std::string& projectId) override
    {
        broadcasts.emplace_back (scope, projectId);
    }
    void storageQuotaChanged (double limitMB, double usedMB) override { quotaChanges.emplace_back (limitMB, usedMB); }
};
