#pragma once

#include "HeldDialogs.h"
#include "StructurePage.h"

#include <atomic>
#include <string>
#include <vector>

/** The Files page as the structure commands see it, without a window: records
    what they show and ask for, and holds their dialogs until the test
    answers them. */
class FakeStructurePage final : public structure::StructurePage
{
public:
    Credentials credentials;
    std::vector<juce::String> statuses, labels;
    std::vector<double> progress;
    bool progressHidden = false;
    std::vector<std::pair<double, double>> quotas;   // limit, used
    std::vector<std::string> reloads;                 // "personal", "both", "project:<id>"
    std::vector<std::pair<std::string, std::string>> broadcasts;
    int projectLoads = 0, repaints = 0;
    juce::int64 now = 1'800'000'000'000;
    HeldDialogs dialogs;

    Credentials getCredentials() const override { return credentials; }
    void setStatusText (const juce::String& text) override { statuses.push_back (text); }
    void setLabelText (const juce::String& text) override { labels.push_back (text); }
    void setProgress (double value) override { progress.push_back (value); progressHidden = false; }
    void hideProgress() override { progressHidden = true; }
    void setStorageQuota (double limitMB, double usedMB) override { quotas.emplace_back (limitMB, usedMB); }
    void populateFileTreeFromAzure (const juce::String& scope) override { reloads.push_back (scope.toStdString()); }
    void populateProjectFiles (const std::string& id) override { reloads.push_back ("project:" + id); }
    void loadProjects() override { ++projectLoads; }
    void broadcastScopeChanged (const std::string& scope, const std::string& id) override { broadcasts.emplace_back (scope, id); }
    void repaintTree() override { ++repaints; }
    ui::DialogService& getDialogs() override { return dialogs; }
    juce::int64 nowMs() const override { return now; }

    juce::String lastStatus() const { return statuses.empty() ? juce::String() : statuses.back(); }

    /** Every message box shown, as "title|message". */
    std::vector<juce::String> messages() const
    {
        std::vector<juce::String> out;
        for (const auto& request : dialogs.requests)
            if (request.kind == HeldDialogs::Kind::message)
                out.push_back (request.title + "|" + request.message);
        return out;
    }
};
