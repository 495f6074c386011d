#pragma once

// A real Files page against the storage emulator and the stand-in backend,
// with dialogs the test answers, a mouse position it sets and local files
// it writes.

#include "FileManagerView.h"
#include "LoopbackHttpServer.h"
#include "MessagePump.h"
#include "ScopeRootTexts.h"
#include "StandinClient.h"
#include "TempFolder.h"
#include "TestPageServices.h"

#include <BlockBlobClient.h>
#include <DetachedUsageReports.h>

#include <gtest/gtest.h>

#include <chrono>

namespace uploadtests
{
using testsupport::pumpUntil;

/** Answers questions with the queued answers, later on the message thread as
    a modal dialog would; records every question and message; the chooser
    returns chosenFiles. */
class AnsweringDialogs final : public ui::DialogService
{
public:
    struct Shown
    {
        Icon icon;
        juce::String title, message;
        juce::StringArray buttons;
    };

    std::vector<Shown> shown;
    std::vector<int> answers;
    juce::Array<juce::File> chosenFiles;

    /** While set, a question waits for answerHeld instead of the queued answers. */
    bool holdQuestions = false;
    std::vector<std::pair<std::vector<Button>, std::function<void (int)>>> held;

    /** Answers the oldest held question with its button at index. */
    void answerHeld (size_t index)
    {
        auto [buttons, onResult] = held.front();
        held.erase (held.begin());
        onResult (buttons[index].result);
    }

    ~AnsweringDialogs() override { alive->store (false); }

    void showMessage (Icon icon, const juce::String& title, const juce::String& message) override
    {
        shown.push_back ({ icon, title, message, {} });
    }

    void askChoice (Icon icon, const juce::String& title, const juce::String& message,
                    const std::vector<Button>& buttons, std::function<void (int)> onResult) override
    {
        Shown entry { icon, title, message, {} };
        for (const auto& button : buttons)
            entry.buttons.add (button.text);
        shown.push_back (entry);

        if (holdQuestions)
        {
            held.emplace_back (buttons, std::move (onResult));
            return;
        }

        int answer = 0;
        if (! answers.empty())
        {
            answer = buttons[(size_t) answers.front()].result;
            answers.erase (answers.begin());
        }
        later ([onResult, answer] { onResult (answer); });
    }

    void chooseFilesToOpen (const juce::String&, const juce::File&,
                            std::function<void (const juce::Array<juce::File>&)> onChosen) override
    {
        later ([onChosen, files = chosenFiles] { onChosen (files); });
    }

    void chooseFileToSave (const juce::String&, const juce::File&, std::function<void (const juce::File&)> onChosen) override
    {
        later ([onChosen] { onChosen ({}); });
    }

    FormId askForm (const Form& form, std::function<void (const FormAnswer&)>) override
    {
        ADD_FAILURE() << "no form is expected here: " << form.title;
        return 0;
    }

    void closeForm (FormId) override {}
    void openUrl (const juce::String& url) override { ADD_FAILURE() << "no link is expected here: " << url; }
    void closeAll() override {}

private:
    void later (std::function<void()> answer)
    {
        juce::MessageManager::callAsync ([flag = alive, answer] { if (flag->load()) answer(); });
    }

    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
};

inline FileTreeItem* childNamed (juce::TreeViewItem* parent, const juce::String& name)
{
    for (int i = 0; parent != nullptr && i < parent->getNumSubItems(); ++i)
        if (auto* row = dynamic_cast<FileTreeItem*> (parent->getSubItem (i)); row != nullptr && row->name == name)
            return row;
    return nullptr;
}

/** True once the root shows something other than its loading placeholder. */
inline bool settled (FileTreeItem* root)
{
    return root->getNumSubItems() > 0
           && static_cast<FileTreeItem*> (root->getSubItem (0))->name != ScopeRootTexts::forScope (ScopeKind::personal).loading;
}

class PageUpload : public ::testing::Test
{
protected:
    struct OpenPage
    {
        std::unique_ptr<FileManagerView> view;
        AnsweringDialogs* dialogs = nullptr;
    };

    void SetUp() override
    {
        if (StandinClient::backendUrl().empty())
            GTEST_SKIP() << "needs the stand-ins (run through ctest)";

        standins.reset();
        token = standins.issueToken ("google", R"({"email":"drop.user@example.test"})");
        ASSERT_FALSE (token.empty());
        ASSERT_TRUE (local.root.createDirectory());
    }

    void TearDown() override
    {
        pages.clear();
        EXPECT_TRUE (pumpUntil ([] { return detachedusage::pendingCount() == 0; }, std::chrono::seconds (60)));
    }

    void seed (const std::string& path)
    {
        const auto grant = standins.grant ("google", token, "personal", "write", path);
        auto client = storage::BlockBlobClient::fromUrl (grant.sasUrl);
        ASSERT_TRUE (client.ok()) << path;
        const auto file = local.root.getChildFile ("seed.bin");
        ASSERT_TRUE (file.replaceWithText ("seed"));
        ASSERT_TRUE (client.get().uploadFromFile (file, {}).ok()) << path;
    }

    juce::File localFile (const juce::String& name, std::int64_t bytes = 100)
    {
        auto file = local.root.getChildFile (name);
        juce::MemoryBlock data ((size_t) bytes, true);
        // Given no bytes, replaceWithData deletes the file instead.
        EXPECT_TRUE (bytes > 0 ? file.replaceWithData (data.getData(), data.getSize()) : file.deleteFile() && file.create());
        return file;
    }

    /** sessionUser: the user an editor's session would have signed in; empty,
        the page is on its own. */
    OpenPage& openPage (bool signIn = true, std::function<backend::UserRef()> sessionUser = {})
    {
        filemanager::PageEnvironment environment;
        environment.tempRoot = temp.root;
        environment.appDataRoot = appData.root;
        environment.mousePosition = [this] { return mouse; };
        environment.sessionUser = std::move (sessionUser);
        auto dialogs = std::make_shared<AnsweringDialogs>();
        auto* dialogsSeen = dialogs.get();
        pages.push_back ({ std::make_unique<FileManagerView> (testPageServices (StandinClient::backendUrl(), dialogs),
                                                              environment),
                           dialogsSeen });
        auto& page = pages.back();
        if (signIn)
        {
            page.view->setOAuthCredentials ("google", token, "u1", "drop.user@example.test");
            EXPECT_TRUE (pumpUntil ([&] { return settled (personalRoot (*page.view)); }));
        }
        return page;
    }

    static FileTreeItem* personalRoot (FileManagerView& page) { return page.getRows().personalRootItem; }

    /** Puts the mouse over the row that find gives, in screen coordinates,
        once the tree has laid it out; returns that row. Looked up afresh each
        time: a listing may rebuild the rows meanwhile. */
    /** The middle of the row's own line (its position spans its open children too). */
    static juce::Point<int> middleOf (FileTreeItem* row)
    {
        const auto position = row->getItemPosition (true);
        return { position.getX() + 10, position.getY() + row->getItemHeight() / 2 };
    }

    static FileTreeItem* rowLaidOut (FileManagerView& page, const std::function<FileTreeItem*()>& find)
    {
        FileTreeItem* row = nullptr;
        pumpUntil ([&]
        {
            row = find();
            return row != nullptr && page.getTree().getItemAt (middleOf (row).y) == row;
        });
        return row;
    }

    FileTreeItem* pointAt (FileManagerView& page, const std::function<FileTreeItem*()>& find)
    {
        auto* row = rowLaidOut (page, find);
        EXPECT_NE (row, nullptr);
        if (row != nullptr)
            mouse = page.getTree().localPointToGlobal (middleOf (row));
        return row;
    }

    /** Puts the mouse below the last row. */
    void pointBelowRows (FileManagerView& page)
    {
        mouse = page.getTree().localPointToGlobal (juce::Point<int> (10, page.getTree().getHeight() - 2));
    }

    static bool hasMessageTitled (const AnsweringDialogs& dialogs, const juce::String& title)
    {
        for (const auto& shown : dialogs.shown)
            if (shown.title == title)
                return true;
        return false;
    }

    StandinClient standins;
    std::string token;
    testsupport::TempFolder temp, appData, local;
    juce::Point<int> mouse;
    std::vector<OpenPage> pages;
};
} // namespace uploadtests
