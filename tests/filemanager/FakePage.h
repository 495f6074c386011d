#pragma once

#include "PagePort.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

/** The Files page as its commands see it, without a window: signed in as
    user, records what the commands show and ask of it. Each suite hands it
    the dialog service its cases answer through. */
class FakePage : public filemanager::PagePort
{
public:
    /** A user made from strings; the stand-in suites give theirs a token the backend knows. */
    static backend::UserRef userWith (const std::string& provider, const std::string& token)
    {
        return std::make_shared<backend::SignedInUser> (provider, "u1", "seed.user@example.test", token);
    }

    backend::UserRef user = userWith ("google", "test-token");
    ui::DialogService* dialogService = nullptr;   // the suite's

    juce::StringArray statusTexts, labelTexts;
    juce::String shownText;   // what the status label shows now: the last text of either call
    std::vector<double> progress;
    bool progressVisible = false;
    int progressHides = 0;
    std::function<void (double)> onProgress;

    Quota quota;
    std::function<void()> onQuotaRead;           // between the existence check and the upload
    std::vector<std::pair<double, double>> quotaChanges;   // limit, used

    std::vector<ScopeSet> reloads, broadcasts;
    std::map<std::string, std::string> projectRoles;
    std::vector<std::pair<std::string, juce::String>> renamedProjects;
    std::vector<std::string> linkFolders;
    juce::File downloadFolder, chosenFolder;
    juce::int64 now = 1'800'000'000'000;

    backend::UserRef getUser() const override { return user; }

    void setStatusText (const juce::String& text) override { statusTexts.add (text); shownText = text; }
    void setLabelText (const juce::String& text) override { labelTexts.add (text); shownText = text; }
    void setProgress (double value) override
    {
        progressVisible = true;
        progress.push_back (value);
        if (onProgress)
            onProgress (value);
    }
    bool isProgressVisible() const override { return progressVisible; }
    void hideProgress() override { progressVisible = false; ++progressHides; }

    Quota getQuota() const override
    {
        if (onQuotaRead)
            onQuotaRead();
        return quota;
    }
    void setStorageQuota (double limitMB, double usedMB) override { quotaChanges.emplace_back (limitMB, usedMB); }

    ui::DialogService& getDialogs() override { return *dialogService; }
    juce::int64 nowMs() const override { return now; }

    std::function<void (const ScopeSet&)> onReload;   // as a reload is asked for, before it is recorded
    void reload (const ScopeSet& changed) override
    {
        if (onReload)
            onReload (changed);
        reloads.push_back (changed);
    }
    void broadcastScopeChanged (const ScopeSet& changed) override { broadcasts.push_back (changed); }

    backend::ProjectRole getProjectRole (const std::string& projectId) const override
    {
        const auto it = projectRoles.find (projectId);
        return it == projectRoles.end() ? backend::ProjectRole::unknown : backend::projectRoleFrom (it->second);
    }
    void projectRenamed (const std::string& projectId, const juce::String& newName) override
    {
        renamedProjects.emplace_back (projectId, newName);
    }
    std::vector<std::string> activeQuickShareFolders() const override { return linkFolders; }

    juce::File getDownloadFolder() const override { return downloadFolder; }
    void downloadFolderChosen (const juce::File& folder) override { chosenFolder = folder; }

    juce::String lastStatus() const { return statusTexts.isEmpty() ? juce::String() : statusTexts[statusTexts.size() - 1]; }

    /** Reloads that fetched the project list. */
    int projectLoads() const
    {
        int n = 0;
        for (const auto& set : reloads)
            n += set.projectList ? 1 : 0;
        return n;
    }
};
