// The Files page's small classes that need no stand-ins: the status line
// (its return to the signed-in text, the progress bar), the user the page
// works for, the storage texts, the row command dispatcher and the clean-up
// of the temporary drag folder.

#include "LogReader.h"
#include "PageSchedule.h"
#include "PageUser.h"
#include "RowCommandDispatcher.h"
#include "StatusLine.h"
#include "StorageText.h"
#include "TempDragCleanup.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace pagesmallclassestests
{
using namespace filemanager;

// Each started call moves the expiry to its own time plus 10 s: started(5000) after started(0)
// makes 15000 the first expired time, not 10000. expiredAt reports true once and then nothing is
// pending.
TEST (StatusExpiry, TheLatestTextStaysTenSecondsAfterItsOwnCall)
{
    StatusExpiry expiry;
    EXPECT_FALSE (expiry.expiredAt (1'000'000)) << "nothing pending";

    expiry.started (0);
    expiry.started (5000);
    EXPECT_FALSE (expiry.expiredAt (10000));
    EXPECT_FALSE (expiry.expiredAt (14999));
    EXPECT_TRUE (expiry.expiredAt (15000));
    EXPECT_FALSE (expiry.expiredAt (16000)) << "reverts once";
}

TEST (ProgressState, ShowsAnimatesAndHides)
{
    ProgressState progress;
    // set(-1.0) asks for an indeterminate bar; it returns true because the bar went from hidden to
    // shown, and the value starts at 0.
    EXPECT_TRUE (progress.set (-1.0)) << "was hidden";
    EXPECT_TRUE (progress.indeterminate);
    EXPECT_EQ (progress.value, 0.0);

    // Counts animate steps until the value wraps back below where it was, with 100 as a guard
    // against a bar that never wraps.
    int ticks = 0;
    while (progress.value <= 1.0 && ticks < 100)
    {
        const auto before = progress.value;
        ASSERT_TRUE (progress.animate());
        ++ticks;
        if (progress.value < before)
            break;   // started again at 0 after passing 1
    }
    EXPECT_EQ (progress.value, 0.0);
    // With the 0.03 step the status line shows after one tick below, 33 steps reach 0.99, still
    // within the loop, and the 34th passes 1 and starts again at 0.
    EXPECT_EQ (ticks, 34);

    // A value while already shown returns false: only a change between hidden and shown reports
    // true.
    EXPECT_FALSE (progress.set (0.5)) << "already shown";
    EXPECT_FALSE (progress.animate()) << "a determinate bar does not move";
    // hide returns true only when the bar was shown, and leaves the value at 0.
    EXPECT_TRUE (progress.hide());
    EXPECT_FALSE (progress.hide());
    EXPECT_EQ (progress.value, 0.0);
}

TEST (StatusLine, ItsStepsAnimateTheBarAndBringTheSignedInTextBackOnThePagesSchedule)
{
    juce::int64 now = 1'000'000;
    // A timer that does nothing: the test drives the schedule with tick() and reads only the
    // timer's interval and running state.
    struct PageTimer final : juce::Timer
    {
        void timerCallback() override {}
    } timer;
    // The schedule and the line both read the local now, so advancing it moves both clocks
    // together.
    PageSchedule schedule ([&] { return now; }, timer);
    StatusLine line ([] { return juce::String ("Signed in: x@y.example"); }, [&] { return now; });
    line.addStepsTo (schedule);
    // addStepsTo registers two named steps, in this order.
    EXPECT_EQ (schedule.getStepNames(), (std::vector<std::string> { "progress animation", "status expiry" }));
    schedule.start();

    // Started with no animation running, the schedule uses its idle period.
    EXPECT_EQ (timer.getTimerInterval(), PageSchedule::idlePeriodMs);

    line.setProgress (-1.0);
    // An indeterminate bar makes the schedule fast and sets the timer to the fast period; hiding
    // the bar puts both back to idle.
    EXPECT_TRUE (schedule.isFast()) << "the bar animates in 50 ms steps";
    EXPECT_EQ (timer.getTimerInterval(), PageSchedule::fastPeriodMs) << "the page's timer runs at the schedule's period";
    schedule.tick();
    EXPECT_NEAR (line.getProgressValue(), 0.03, 1e-9);
    // The bar adds its gap and height to the line's preferred height only while it is shown.
    EXPECT_EQ (line.getPreferredHeight(), StatusLine::textHeight + StatusLine::barGap + StatusLine::barHeight);
    line.hideProgress();
    EXPECT_FALSE (schedule.isFast());
    EXPECT_EQ (timer.getTimerInterval(), PageSchedule::idlePeriodMs);
    EXPECT_EQ (line.getPreferredHeight(), StatusLine::textHeight);

    line.setStatusText ("Uploading...");
    // Set at 1,000,000, the text is still shown at 1,009,999 and replaced by the signed-in text at
    // 1,010,000, exactly 10 s after setStatusText.
    now += 9999;
    schedule.tick();
    EXPECT_EQ (line.getText(), "Uploading...");
    line.setLabelText ("Uploading 1/2...");   // a label text leaves the return time as it was
    now += 1;
    schedule.tick();
    EXPECT_EQ (line.getText(), "Signed in: x@y.example");
    // Stopping the schedule also stops the page's timer.
    schedule.stop();
    EXPECT_FALSE (timer.isTimerRunning());
}

// fromStrings gives nullptr without a token; the same provider and id again return the same object
// with its token replaced. set returns true only when it replaces a user that was there. A user
// made by fromStrings is signed out once set lets it go, while a session user given to set stays
// signed in.
TEST (PageUser, AUserMadeFromStringsEndsWhenThePageLetsItGoAndTheSessionsNever)
{
    PageUser holder;
    // A renewal callback that always answers with an empty token.
    const auto noRenewal = [] (std::function<void (const std::string&)> done) { done ({}); };
    EXPECT_EQ (holder.fromStrings ("google", "", "u1", "a@b.example", noRenewal), nullptr) << "no token: nobody";

    const auto made = holder.fromStrings ("google", "t1", "u1", "a@b.example", noRenewal);
    ASSERT_NE (made, nullptr);
    EXPECT_FALSE (holder.set (made)) << "nobody was there before";

    // The same person again: the same user, with the new token.
    EXPECT_EQ (holder.fromStrings ("google", "t2", "u1", "a@b.example", noRenewal), made);
    EXPECT_EQ (made->getAccessToken(), "t2");
    EXPECT_TRUE (made->isSignedIn());

    const auto session = std::make_shared<backend::SignedInUser> ("github", "u2", "c@d.example", "s1");
    EXPECT_TRUE (holder.set (session)) << "another user came";
    EXPECT_FALSE (made->isSignedIn()) << "the user made here is over";

    EXPECT_TRUE (holder.set (nullptr));
    EXPECT_TRUE (session->isSignedIn()) << "the session ends its own users";

    const auto another = holder.fromStrings ("google", "t3", "u3", "e@f.example", noRenewal);
    holder.set (another);
    holder.set (nullptr);
    EXPECT_FALSE (another->isSignedIn());
}

TEST (StorageText, AmountsAndProjectRoles)
{
    // Below 1024 MB the amount shows in MB with one decimal, dropped when it is zero; 1023.996
    // shows as 1024 MB rather than 1 GB because the unit is picked from the unrounded amount.
    struct Case { double mb; const char* text; };
    for (const auto c : { Case { 0, "0 MB" }, Case { 12.34, "12.3 MB" }, Case { 1023.996, "1024 MB" },
                          Case { 1024, "1 GB" }, Case { 1536, "1.5 GB" } })
        EXPECT_EQ (formatStorageAmount (c.mb), c.text) << c.mb;

    // The project role follows the amount, capitalised.
    EXPECT_EQ (formatProjectStorage (3.0, "viewer"), juce::String::fromUTF8 ("3 MB \xe2\x80\x93 Viewer"));
}

TEST (RowCommandDispatcher, UnbuiltCommandsSayTheyAreNotAvailable)
{
    std::vector<juce::String> reports;
    // The reporter receives a text for any command that has no handler.
    RowCommandDispatcher dispatcher ([&] (const juce::String& text) { reports.push_back (text); });

    RowCommand command;
    command.id = RowCommandId::quickShareRead;
    dispatcher.dispatch (command);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], "QuickShare is not available in this build");

    int handled = 0;
    // Once a handler is set the command goes to it and nothing more is reported.
    dispatcher.setHandler (RowCommandId::quickShareRead, [&] (const RowCommand&) { ++handled; });
    dispatcher.dispatch (command);
    EXPECT_EQ (handled, 1);
    EXPECT_EQ (reports.size(), 1u);
}

//==============================================================================
TEST (TempDragCleanup, DeletesOnlyOldOwnFiles)
{
    testsupport::TempFolder temp;
    const auto folder = TempDragCleanup::dragFolderIn (temp.root);
    ASSERT_TRUE (folder.createDirectory());

    constexpr juce::int64 day = 86400000;
    // Whole seconds: some file systems keep no finer modification times.
    const juce::int64 now = juce::Time::currentTimeMillis() / 1000 * 1000;
    // Seven days before now in milliseconds; the cases below sit one second before, exactly at,
    // and well after this time.
    const auto cutOff = now - 7 * day;

    struct Case { const char* name; juce::int64 modified; bool survives; };
    // Files strictly older than the cut-off go, dot-prefixed names included; a file exactly at the
    // cut-off survives.
    const std::vector<Case> files {
        { "old.wav", cutOff - 1000, false },
        { ".hidden-old.wav", cutOff - day, false },
        { "at-cutoff.wav", cutOff, true },
        { "recent.wav", now - day, true },
    };
    for (const auto& c : files)
    {
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithText ("x"));
        ASSERT_TRUE (file.setLastModificationTime (juce::Time (c.modified)));
    }

    // An empty subfolder made now is newer than the cut-off and stays; a subfolder holding an old
    // file stays whole because only the folder's own files are aged.
    const auto emptySub = folder.getChildFile ("empty");
    ASSERT_TRUE (emptySub.createDirectory());
    const auto fullSub = folder.getChildFile ("full");
    ASSERT_TRUE (fullSub.createDirectory());
    ASSERT_TRUE (fullSub.getChildFile ("old.wav").replaceWithText ("x"));
    ASSERT_TRUE (fullSub.getChildFile ("old.wav").setLastModificationTime (juce::Time (cutOff - day)));

    testsupport::LogReader log;
    // Ages against the given now rather than the real clock, so the times set above decide each
    // case.
    const auto result = TempDragCleanup::run (folder, 7, now);

    for (const auto& c : files)
        EXPECT_EQ (folder.getChildFile (c.name).existsAsFile(), c.survives) << c.name;

    // deleted counts old.wav and .hidden-old.wav; kept counts the two files at or after the
    // cut-off, not the subfolders.
    EXPECT_EQ (result.deleted, 2);
    EXPECT_EQ (result.kept, 2);
    EXPECT_TRUE (emptySub.isDirectory()) << "made after the cut-off: it may be a drag's whose file is still to come";
    EXPECT_TRUE (fullSub.getChildFile ("old.wav").existsAsFile()) << "subfolders are not searched";
    EXPECT_TRUE (log.contains ("Temp drag cleanup: deleted 2 file(s) older than 7 day(s), kept 2 recent file(s)"))
        << log.text();
}

TEST (TempDragCleanup, NothingWithoutTheFolder)
{
    testsupport::TempFolder temp;
    testsupport::LogReader log;
    // A drag folder that was never made yields nothing deleted.
    EXPECT_EQ (TempDragCleanup::run (TempDragCleanup::dragFolderIn (temp.root), 7, 0).deleted, 0);

    // Only a non-empty subfolder: nothing deleted, nothing logged.
    testsupport::TempFolder third;
    // A folder whose only entry is a non-empty subfolder gives nothing to count, and no summary
    // line is logged when both counts are zero.
    const auto folder = TempDragCleanup::dragFolderIn (third.root);
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("sub").getChildFile ("f").replaceWithText ("x"));
    const auto result = TempDragCleanup::run (folder, 7, juce::Time::currentTimeMillis());
    EXPECT_EQ (result.deleted + result.kept, 0);
    EXPECT_FALSE (log.contains ("Temp drag cleanup"));
}

// Links in the folder, to a folder outside holding an old file and to an old
// file outside: none is followed, none goes, nor their targets.
TEST (TempDragCleanup, FollowsNoLinkInTheFolder)
{
    testsupport::TempFolder temp, outside;
    const auto folder = TempDragCleanup::dragFolderIn (temp.root);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (outside.root.createDirectory());

    const juce::int64 now = juce::Time::currentTimeMillis() / 1000 * 1000;
    const auto victim = outside.root.getChildFile ("keep.wav");
    ASSERT_TRUE (victim.replaceWithText ("x"));
    // Thirty days old, far past the 7-day cut-off, so only not following the link keeps it.
    ASSERT_TRUE (victim.setLastModificationTime (juce::Time (now - 30 * juce::int64 { 86400000 })));

    const auto link = folder.getChildFile ("link");
    const auto linkedFile = folder.getChildFile ("linked.wav");
    // Where the platform cannot make links the test is skipped, not failed.
    if (! outside.root.createSymbolicLink (link, true))
        GTEST_SKIP() << "a symbolic link to a folder cannot be made here";
    if (! victim.createSymbolicLink (linkedFile, true))
        GTEST_SKIP() << "a symbolic link to a file cannot be made here";

    const auto result = TempDragCleanup::run (folder, 7, now);

    // Neither link counts as a deleted file, both links remain, and the old file behind them
    // survives.
    EXPECT_EQ (result.deleted, 0);
    EXPECT_TRUE (victim.existsAsFile());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (linkedFile.isSymbolicLink());
}

// The drag folder itself a link to a folder outside: nothing there goes.
TEST (TempDragCleanup, NothingWhenTheFolderIsALink)
{
    testsupport::TempFolder temp, outside;
    ASSERT_TRUE (outside.root.createDirectory());
    const auto old = outside.root.getChildFile ("old.wav");
    ASSERT_TRUE (old.replaceWithText ("x"));
    // Modified 1000 ms after the epoch, older than any cut-off.
    ASSERT_TRUE (old.setLastModificationTime (juce::Time (1000)));
    ASSERT_TRUE (temp.root.createDirectory());
    // The drag folder's own path is made a link to the outside folder.
    if (! outside.root.createSymbolicLink (TempDragCleanup::dragFolderIn (temp.root), true))
        GTEST_SKIP() << "a symbolic link to a folder cannot be made here";

    TempDragCleanup::run (TempDragCleanup::dragFolderIn (temp.root), 7, juce::Time::currentTimeMillis());
    EXPECT_TRUE (old.existsAsFile());
}

TEST (TempDragCleanup, OwnNamesAreSingleCleanSegments)
{
    // Names with spaces, a leading dot or non-ASCII letters count as own; the empty name, a lone
    // dot, a name containing two dots in a row, a backslash or a tab do not.
    for (const auto* name : { "take 1.wav", ".hidden", "Grüße.wav" })
        EXPECT_TRUE (TempDragCleanup::isOwnFileName (juce::String::fromUTF8 (name))) << name;
    for (const auto* name : { "", ".", "a..b", "a\\b", "tab\there" })
        EXPECT_FALSE (TempDragCleanup::isOwnFileName (juce::String::fromUTF8 (name))) << name;
}
} // namespace pagesmallclassestests
