/*
 * Drives an AccountView on its own, with no backend and a HeldDialogs that records every dialog
 * and keeps its callback until the test answers it. The tests set values through the page's
 * setters and read the formatted lines back. They render the page to pixels to check the usage
 * bar, find buttons by their text, and walk the two-question deletion flow by answering the held
 * dialogs in order. Each test gets a fresh page and dialog recorder from the fixture.
 */
#include "AccountView.h"
#include "HeldDialogs.h"
#include "Pixels.h"

#include "TestSupport.h"

using Step = AccountDeletion::Step;

namespace
{
class AccountPage : public testing::Test
{
protected:
    // Shared between the page's services and the test, so the recorder can outlive the page and a
    // test can still answer questions after the page is destroyed.
    std::shared_ptr<HeldDialogs> dialogs = std::make_shared<HeldDialogs>();
    std::unique_ptr<AccountView> page = std::make_unique<AccountView> (servicesWith (dialogs));
};
} // namespace

TEST_F (AccountPage, StorageUsageTakesTheUsedAmountFirst)
{
    // A total of 1024 MB is written as 1 GB while the used amount stays in MB, giving "1023.9 MB /
    // 1 GB"; with a total of 200 both amounts share one unit, written once at the end.
    page->setStorageUsage (1023.9, 1024.0);
    EXPECT_EQ (page->getStorageLine(), "Storage: 1023.9 MB / 1 GB");
    page->setStorageUsage (12.0, 200.0);
    EXPECT_EQ (page->getStorageLine(), "Storage: 12.0 / 200.0 MB");
}

TEST_F (AccountPage, UserPlanAndRegionLines)
{
    // The provider name is shown capitalised after the email, and the id gets its own line.
    page->setUserInfo ("a@b.example", "github", "u-42");
    EXPECT_EQ (page->getUserLine(), "a@b.example (Github)");
    EXPECT_EQ (page->getIdLine(), "ID: u-42");

    struct Invitations { int count; const char* line; };
    // A count of -1 gives an empty line, just as 0 does, and a count of 1 takes the singular word.
    for (const auto c : { Invitations { 0, "" }, Invitations { 1, "1 pending invitation" },
                          Invitations { 2, "2 pending invitations" }, Invitations { -1, "" } })
    {
        page->setPlanInfo ("free", 1, c.count);
        EXPECT_EQ (page->getInvitationsLine(), c.line);
    }
    EXPECT_EQ (page->getPlanLine(), "Free Plan");
    EXPECT_EQ (page->getPlanButton().getButtonText(), "Upgrade");
    page->setPlanInfo ("pro", 3, 0);
    EXPECT_EQ (page->getPlanLine(), "Pro Plan");
    EXPECT_EQ (page->getPlanButton().getButtonText(), "Manage Subscription");

    struct Region { const char* region; const char* line; };
    // The region is matched by case: "US" does not match "us" and gets the EU line instead.
    for (const auto c : { Region { "us", "Data region: US (Virginia)" }, Region { "asia", "Data region: Asia (Singapore)" },
                          Region { "eu", "Data region: EU (Ireland)" }, Region { "US", "Data region: EU (Ireland)" } })
    {
        page->setStorageRegion (c.region);
        EXPECT_EQ (page->getRegionLine(), c.line);
    }
}

TEST_F (AccountPage, ServerTextLosesControlAndBidiCharactersOnTheScreen)
{
    // A right-to-left override would show "gpj.exe" as "exe.jpg"-like text.
    page->setUserInfo ("evil\xe2\x80\xae" "moc.elpmaxe@a\n", "google", "u\x01" "42\x7f");
    page->setPlanInfo ("pro\xe2\x80\x8f\r", 0, 0);

    // The control and direction characters are removed rather than replaced, so the text that is
    // left stays in its stored order.
    EXPECT_EQ (page->getUserLine(), "evilmoc.elpmaxe@a (Google)");
    EXPECT_EQ (page->getIdLine(), "ID: u42");
    EXPECT_EQ (page->getPlanLine(), "Pro Plan");
}

TEST_F (AccountPage, ThePlanButtonIsBuiltButNotShown)
{
    // The plan button is built and carries its text, but it has no parent, so neither of its texts
    // is found among the page's buttons.
    EXPECT_EQ (page->getPlanButton().getParentComponent(), nullptr);
    EXPECT_EQ (findButton (*page, "Manage Subscription"), nullptr);
    EXPECT_EQ (findButton (*page, "Upgrade"), nullptr);
    ASSERT_NE (findButton (*page, "Delete Account"), nullptr);
    ASSERT_NE (findButton (*page, "Logout"), nullptr);
}

TEST_F (AccountPage, LogoutButtonCallsOnLogout)
{
    auto* logout = findButton (*page, "Logout");
    ASSERT_NE (logout, nullptr);

    // With onLogout unset, the click must do nothing and must not fail.
    logout->onClick();   // unset: skipped

    int calls = 0;
    page->onLogout = [&] { ++calls; };
    logout->onClick();
    EXPECT_EQ (calls, 1);
    // Logout asks no question first.
    EXPECT_TRUE (dialogs->requests.empty());
}

TEST_F (AccountPage, UsageBarColourAndWidthFollowTheShareUsed)
{
    // At this size the bar's top edge is at y = 202, and every pixel is sampled along the bar's
    // centre row.
    page->setSize (500, 670);
    const auto bar = page->getUsageBarBounds();
    ASSERT_EQ (bar.getY(), 202);
    const auto empty = juce::Colour (0xffe0e0e0);
    const auto y = bar.getCentreY();

    struct Case { double used, total; juce::uint32 fill; int filledWidth; };
    // 1.0 of 51200 expects 8 pixels, far more than the true share, so a small use still shows a
    // minimum fill; 0 of 0 expects no fill at all.
    for (const auto c : { Case { 100.0, 200.0, 0xff44bb44, bar.getWidth() / 2 },
                          Case { 1023.9, 1024.0, 0xffffaa33, static_cast<int> (bar.getWidth() * (1023.9 / 1024.0)) },
                          Case { 1024.0, 1024.0, 0xffff4444, bar.getWidth() },
                          Case { 2048.0, 1024.0, 0xffff4444, bar.getWidth() },
                          Case { 1.0, 51200.0, 0xff44bb44, 8 },
                          Case { 0.0, 0.0, 0, 0 } })
    {
        page->setStorageUsage (c.used, c.total);
        const auto image = pixels::render (*page);
        // Stays inside the fill even when it is narrow: a fill 8 pixels wide is sampled 4 pixels
        // in, while pastFill samples 4 pixels beyond the fill's end.
        const auto insideFill = bar.getX() + juce::jmin (4, c.filledWidth / 2);
        const auto pastFill = bar.getX() + c.filledWidth + 4;

        if (c.filledWidth > 0)
        {
            EXPECT_TRUE (pixels::near (image.getPixelAt (insideFill, y), juce::Colour (c.fill), 2)) << c.used << " of " << c.total;
        }
        else
        {
            EXPECT_TRUE (pixels::near (image.getPixelAt (bar.getX() + 4, y), empty, 2)) << c.used << " of " << c.total;
        }

        // Skipped when the fill reaches within 4 pixels of the right end, as it does for full and
        // overfull bars.
        if (pastFill < bar.getRight() - 4)
        {
            EXPECT_TRUE (pixels::near (image.getPixelAt (pastFill, y), empty, 2)) << c.used << " of " << c.total;
        }
        // For fills wider than 8 pixels, this also samples 4 pixels before the fill's end, which
        // checks the width and not only the start.
        if (c.filledWidth > 8)
        {
            EXPECT_TRUE (pixels::near (image.getPixelAt (bar.getX() + c.filledWidth - 4, y), juce::Colour (c.fill), 2))
                << c.used << " of " << c.total;
        }
    }
}

//==============================================================================
TEST_F (AccountPage, AWrongWordCancelsWithTheNothingDeletedMessage)
{
    // Each word is close to DELETE but not equal to it; the last one has three other bytes in
    // place of the D.
    for (const auto* typed : { "", "DELETED", "DEL", "DELETE IT", "D E L E T E", "delete.", "\xef\xbc\xa4" "ELETE" })
    {
        // Cleared so that find() and titles() see only this round's dialogs.
        dialogs->requests.clear();
        page->confirmDeleteAccount();

        ASSERT_NE (dialogs->find ("Delete Account"), nullptr);
        const auto& first = *dialogs->find ("Delete Account");
        EXPECT_EQ (first.icon, ui::DialogService::Icon::warning);
        EXPECT_EQ (first.message, "This will permanently delete your account, all your files, and all data.\n\n"
                                  "This action CANNOT be undone.\n\nAre you sure?");
        ASSERT_EQ (first.buttons.size(), 2u);
        EXPECT_EQ (first.buttons[1].text, "Delete Everything");
        EXPECT_EQ (first.buttons[1].result, 1);
        // Index 1 is the Delete Everything button.
        dialogs->answer ("Delete Account", 1);

        const auto* finalQuestion = dialogs->find ("Final Confirmation");
        ASSERT_NE (finalQuestion, nullptr);
        ASSERT_EQ (finalQuestion->form.textFields.size(), 1u);
        EXPECT_EQ (finalQuestion->form.textFields[0].name, "confirmText");
        EXPECT_TRUE (finalQuestion->form.textFields[0].takesFocus);
        EXPECT_EQ (finalQuestion->buttons.back().text, "Confirm Delete");
        // Pressing Return submits the typed word.
        EXPECT_EQ (finalQuestion->buttons.back().shortcut, juce::KeyPress (juce::KeyPress::returnKey));
        dialogs->answer ("Final Confirmation", 1, { { "confirmText", typed } });

        // A wrong word ends the flow with exactly one Cancelled message and puts the page back to
        // idle.
        EXPECT_EQ (dialogs->titles(), (std::vector<juce::String> { "Delete Account", "Final Confirmation", "Cancelled" })) << typed;
        EXPECT_EQ (dialogs->find ("Cancelled")->message, "You did not type DELETE correctly. Account was NOT deleted.");
        EXPECT_EQ (page->getDeletionStep(), Step::idle);
    }
}

TEST_F (AccountPage, CancellingEitherQuestionEndsTheDeletionWithNothingMore)
{
    page->confirmDeleteAccount();
    // A second call while the first question is still open asks nothing.
    page->confirmDeleteAccount();   // already asking: no second question
    EXPECT_EQ (dialogs->requests.size(), 1u);
    dialogs->answer ("Delete Account", 0);
    EXPECT_EQ (page->getDeletionStep(), Step::idle);

    page->confirmDeleteAccount();
    dialogs->answer ("Delete Account", 1);
    dialogs->answer ("Final Confirmation", 0, { { "confirmText", "DELETE" } });
    EXPECT_EQ (page->getDeletionStep(), Step::idle);
    // Cancelling either question adds no further dialog, so only the questions themselves appear.
    EXPECT_EQ (dialogs->titles(), (std::vector<juce::String> { "Delete Account", "Delete Account", "Final Confirmation" }));
}

TEST_F (AccountPage, QuestionsAnsweredAfterThePageWentDoNothing)
{
    int calls = 0;
    page->onLogout = [&] { ++calls; };
    page->onAccountDeleted = [&] { ++calls; };

    page->confirmDeleteAccount();
    // The page is destroyed while its question is held; answering it afterwards must neither ask
    // the final question nor reach the destroyed page.
    page.reset();
    dialogs->answer ("Delete Account", 1);
    EXPECT_EQ (dialogs->find ("Final Confirmation"), nullptr);

    page = std::make_unique<AccountView> (servicesWith (dialogs));
    page->confirmDeleteAccount();
    dialogs->answer ("Delete Account", 1);
    // The same check one step later, with the final question still open when the page goes.
    page.reset();
    dialogs->answer ("Final Confirmation", 1, { { "confirmText", "nope" } });
    EXPECT_EQ (dialogs->find ("Cancelled"), nullptr);
    // Neither callback runs once the page is gone.
    EXPECT_EQ (calls, 0);
}
