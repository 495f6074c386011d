/*
 * Gives row tests a FileRowOwner whose answers come from sets and maps the test fills, and a
 * DialogService that answers from a queue. Each query looks the row up in its set or map, so a row
 * the test never added gets the default: the personal scope, no viewer role, no root. Calls that
 * would change the page (highlight, untrack, reload, row commands) are only recorded in public
 * fields for the test to check afterwards. askChoice calls its callback before returning, so a
 * test sees an answer's effect as soon as the call that asked has returned.
 */
#pragma once

#include "FileRowOwner.h"
#include "FileTreeItem.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

/** Answers every question the dialogs ask with the next queued answer and
    records what was asked. */
class ScriptedDialogs : public ui::DialogService
{
public:
    // One dialog as it was shown; a plain message records an empty button list, so a non-empty
    // buttons list marks a choice.
    struct Asked
    {
        Icon icon;
        juce::String title, message;
        std::vector<Button> buttons;
    };

    std::vector<Asked> asked;
    std::vector<int> answers;   // taken from the front; 0 (cancel) when empty

    void showMessage (Icon icon, const juce::String& title, const juce::String& message) override
    {
        asked.push_back ({ icon, title, message, {} });
    }

    void askChoice (Icon icon, const juce::String& title, const juce::String& message,
                    const std::vector<Button>& buttons, std::function<void (int)> onResult) override
    {
        asked.push_back ({ icon, title, message, buttons });
        // With nothing queued the answer is 0, so an unscripted question acts as a cancel; each
        // queued answer is used once, in the order pushed.
        int answer = 0;
        if (! answers.empty())
        {
            answer = answers.front();
            answers.erase (answers.begin());
        }
        // The result is handed back before askChoice returns, so code after the asking call
        // already sees the answer applied.
        onResult (answer);
    }

    void chooseFilesToOpen (const juce::String&, const juce::File&,
                            std::function<void (const juce::Array<juce::File>&)> onChosen) override
    {
        // File choosers always report that nothing was chosen: an empty array here, an empty
        // juce::File below.
        onChosen ({});
    }

    void chooseFileToSave (const juce::String&, const juce::File&, std::function<void (const juce::File&)> onChosen) override
    {
        onChosen ({});
    }

    FormId askForm (const Form& form, std::function<void (const FormAnswer&)>) override
    {
        // An unexpected form or link fails the test without stopping it; 0 is returned as the form
        // id.
        ADD_FAILURE() << "no form is expected here: " << form.title;
        return 0;
    }

    void closeForm (FormId) override {}
    void openUrl (const juce::String& url) override { ADD_FAILURE() << "no link is expected here: " << url; }
    void closeAll() override {}
};

/** A page stand-in for rows: scopes and projects by row, set by the test. */
class FakeRowOwner : public filemanager::FileRowOwner
{
public:
    std::map<FileTreeItem*, ScopeKey> scopes;
    std::set<FileTreeItem*> viewerRows, scopeRoots, projectRoots;
    std::set<juce::String> quickShared;
    std::vector<filemanager::RowCommand> commands;
    std::vector<ScopeSet> reloads;
    FileTreeItem* highlighted = nullptr;
    std::set<FileTreeItem*> untracked;
    // A fixed clock in milliseconds for nowMs, so time-dependent row text does not depend on when
    // the test runs; a test may move it.
    juce::int64 now = 1'700'000'000'000;
    bool dark = false;
    ScriptedDialogs dialogs;
    // Handed out by getAliveFlag; a test can store false in it to have the owner look gone to
    // whatever checks the flag.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    // count comes before operator[] because operator[] would insert a default entry for an unknown
    // row; unknown rows fall back to the personal scope.
    ScopeKey scopeOf (FileTreeItem* row) override { return scopes.count (row) ? scopes[row] : ScopeKey::personal(); }
    bool isViewerRole (FileTreeItem* row) override { return viewerRows.count (row) > 0; }
    bool isContainerRoot (FileTreeItem* row) override { return scopeRoots.count (row) > 0; }
    bool isProjectRootItem (FileTreeItem* row) override { return projectRoots.count (row) > 0; }
    juce::String getStorageText (FileTreeItem*) override { return {}; }
    bool hasActiveQuickShare (const juce::String& path) override { return quickShared.count (path) > 0; }
    juce::String getQuickShareTimeRemaining (const juce::String&) override { return {}; }
    bool isDarkMode() const override { return dark; }
    int getRowHeight() const override { return 21; }
    int getProjectSortMode() const override { return 1; }
    juce::int64 nowMs() const override { return now; }
    void setDropHighlightItem (FileTreeItem* row) override { highlighted = row; }
    void clearDropHighlight() override { highlighted = nullptr; }
    void untrackChangedItem (FileTreeItem* row) override { untracked.insert (row); }
    void reload (const ScopeSet& roots) override { reloads.push_back (roots); }
    void runRowCommand (const filemanager::RowCommand& command) override { commands.push_back (command); }
    ui::DialogService& getDialogs() override { return dialogs; }
    std::shared_ptr<std::atomic<bool>> getAliveFlag() const override { return alive; }
};
