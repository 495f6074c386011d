// The structure commands' pieces that need no stand-ins: texts, name rules,
// summaries, the reload rule, the poll's timing and the dialogs' refusals.

#include "BatchMoveTracker.h"
#include "FakeStructurePage.h"
#include "FolderCreation.h"
#include "MoveCopy.h"
#include "ProjectCommands.h"
#include "QuickShareCreation.h"
#include "QuickShareLinks.h"
#include "QuickShareTexts.h"
#include "SharedPoll.h"

#include <gtest/gtest.h>

using namespace structure;
namespace texts = structure::quicksharetexts;

namespace
{
// Milliseconds in one minute, matching the juce millisecond times used throughout; 90 * minute is
// 5,400,000.
constexpr juce::int64 minute = 60'000;

// Builds one link record as the backend lists it. An omitted expiry leaves a link whose remaining
// time reads "0:00".
BackendClient::QuickShareSummary shareLink (const std::string& path, const std::string& token, const std::string& expiresAt = {})
{
    BackendClient::QuickShareSummary summary;
    summary.folderPath = path;
    summary.token = token;
    summary.expiresAt = expiresAt;
    return summary;
}

// ISO 8601 text with dividers, which parseExpiry must read back to the same count.
std::string isoAt (juce::int64 ms)
{
    return juce::Time (ms).toISO8601 (true).toStdString();
}
} // namespace

//==============================================================================
TEST (QuickShareTexts, RecipientsAreSplitTrimmedAndChecked)
{
    // Semicolons split the field, blanks are trimmed, empty pieces are dropped and a repeated
    // address is kept twice.
    struct Case { const char* field; std::vector<juce::String> recipients; };
    for (const auto& c : { Case { "", {} },
                           Case { "   ", {} },
                           Case { " a@x.org ;; b@y.org ; ", { "a@x.org", "b@y.org" } },
                           Case { "a@x.org;a@x.org", { "a@x.org", "a@x.org" } } })
    {
        const auto parsed = texts::parseRecipients (c.field);
        EXPECT_EQ (std::vector<juce::String> (parsed.begin(), parsed.end()), c.recipients) << c.field;
    }

    // Rejected entries come back in input order, with the empty entry showing as the trailing
    // empty field after the last "|".
    const auto invalid = texts::invalidRecipients ({ "ok@host.org", "at@nodot", "dot.no.at", "" });
    EXPECT_EQ (invalid.joinIntoString ("|"), "at@nodot|dot.no.at|");
    EXPECT_EQ (texts::permissionLabel ("read"), "Read Only");
    EXPECT_EQ (texts::permissionLabel ("readwrite"), "Read & Write");
}

TEST (QuickShareTexts, RemainingTimeAndExpiryPhrase)
{
    const juce::int64 now = 1'800'000'000'000;
    struct Case { juce::int64 expiresIn; const char* remaining; const char* phrase; };
    // Minutes are never wrapped into hours ("150:00") and partial seconds are dropped (3,599,999
    // ms reads "59:59"). The phrase floors to hours from 60 minutes, to minutes from one minute
    // with no singular form, and reads "shortly" below a minute or once expired.
    for (const auto& c : { Case { 90 * minute, "90:00", "in 1 hour" },
                           Case { 90 * minute - 1000, "89:59", "in 1 hour" },
                           Case { 150 * minute, "150:00", "in 2 hours" },
                           Case { 59 * minute + 59'999, "59:59", "in 59 minutes" },
                           Case { 61'000, "1:01", "in 1 minutes" },
                           Case { 30'000, "0:30", "shortly" },
                           Case { 999, "0:00", "shortly" },
                           Case { 0, "0:00", "shortly" },
                           Case { -5 * minute, "0:00", "shortly" } })
    {
        EXPECT_EQ (texts::timeRemaining (now + c.expiresIn, now), c.remaining) << c.expiresIn;
        EXPECT_EQ (texts::expiryPhrase (now + c.expiresIn, now), c.phrase) << c.expiresIn;
    }

    EXPECT_EQ (texts::expiryPhrase (0, now), "shortly");   // unknown expiry
    // Unreadable text yields 0, the value expiryPhrase treats as an unknown expiry.
    EXPECT_EQ (texts::parseExpiry ("not a time"), 0);
    EXPECT_EQ (texts::parseExpiry (""), 0);
    EXPECT_EQ (texts::parseExpiry ("2030-01-01T00:00:00Z\xf0\x9f"), 0) << "bytes that are no UTF-8 are no time";
    EXPECT_EQ (texts::parseExpiry (isoAt (now)), now);
}

//==============================================================================
TEST (FolderCreation, NameRules)
{
    struct Case { juce::String name; juce::String parent; const char* refusal; };
    const juce::String bad = "Folder name cannot contain '/', '\\', '..', or control characters.";
    // An empty refusal means accepted. 255 characters pass and 256 fail, a leading dot is allowed,
    // and a non-empty parent still accepts a plain name.
    for (const auto& c : { Case { "", "", "Folder name cannot be empty." },
                           Case { "a/b", "", bad.toRawUTF8() },
                           Case { "a\\b", "", bad.toRawUTF8() },
                           Case { "a..b", "", bad.toRawUTF8() },
                           Case { "tab\there", "", bad.toRawUTF8() },
                           Case { juce::String::repeatedString ("x", 256), "", "Folder name is too long (max 255 characters)." },
                           Case { juce::String::repeatedString ("x", 255), "", "" },
                           Case { ".config", "", "" },
                           Case { "Drums", "Beats", "" } })
        EXPECT_EQ (FolderCreation::refusalOfFolderName (c.name, c.parent), juce::String (c.refusal)) << c.name.substring (0, 20);

    // What the Part's rules let through, the path rules still stop.
    EXPECT_TRUE (FolderCreation::refusalOfFolderName (juce::String::fromUTF8 ("a\xe2\x80\xae" "b"), "").isNotEmpty());   // bidi override
    EXPECT_TRUE (FolderCreation::refusalOfFolderName (juce::String::fromUTF8 ("x\xc2\x85y"), "").isNotEmpty());        // C1 control
    // Two hundred two-byte characters pass the 255-character limit but are still refused.
    EXPECT_TRUE (FolderCreation::refusalOfFolderName (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 200), "")
                     .isNotEmpty());   // 400 bytes in one segment
}

TEST (FolderCreation, RefusedNameAsksForNoGrant)
{
    FakeStructurePage page;
    FolderCreation folders (page, nullptr);   // no grant cache: any request would report "Backend client not initialized"

    // The refused name yields exactly one message and sets no status or label, so no request
    // began.
    folders.createFolder ("a..b", "", ScopeKey::personal());
    ASSERT_EQ (page.messages().size(), 1u);
    EXPECT_EQ (page.messages()[0], "Invalid Name|Folder name cannot contain '/', '\\', '..', or control characters.");
    EXPECT_TRUE (page.statusTexts.isEmpty());
    EXPECT_TRUE (page.labelTexts.isEmpty());

    // A valid name reaches the request and fails on the missing backend, showing the refusal above
    // came first.
    folders.createFolder ("Fine", "", ScopeKey::personal());
    EXPECT_EQ (page.messages().back(), "Error|Backend client not initialized");
}

//==============================================================================
TEST (ProjectCommands, TypedDeleteConfirmation)
{
    // The word matches after trimming surrounding whitespace, and in any letter case.
    for (const auto* yes : { "DELETE", "delete", "  Delete  ", "\tdElEtE\n" })
        EXPECT_TRUE (ProjectCommands::isDeleteConfirmation (yes)) << yes;
    for (const auto* no : { "", "DELETE!", "DEL ETE", "DELETED", "remove" })
        EXPECT_FALSE (ProjectCommands::isDeleteConfirmation (no)) << no;
}

TEST (ProjectCommands, OnlyTheTypedWordGoesOn)
{
    // Without a backend, a confirmed deletion ends in "Delete failed": that
    // shows the confirmation passed; a refused one never gets that far.
    struct Case { int first; int second; const char* typed; const char* outcome; };
    // first and second are the buttons pressed in the two dialogs, with -1 leaving the second
    // unanswered. An empty outcome means no message. Button 0 in either dialog ends silently, a
    // wrong word gives "Cancelled", and "  delete " reaches the deletion.
    for (const auto& c : { Case { 0, -1, "", "" },
                           Case { 1, 0, "DELETE", "" },
                           Case { 1, 1, "", "Cancelled" },
                           Case { 1, 1, "DELETE!", "Cancelled" },
                           Case { 1, 1, "  delete ", "Delete Failed" } })
    {
        FakeStructurePage page;
        ProjectCommands commands (page, nullptr);
        commands.confirmDeleteProject ("prj_1", "Album");

        const auto* first = page.dialogs.find ("Delete Project");
        ASSERT_NE (first, nullptr);
        // The first dialog names the project in quotes.
        EXPECT_TRUE (first->message.contains ("\"Album\""));
        page.dialogs.answer ("Delete Project", c.first);
        if (c.second >= 0)
            page.dialogs.answer ("Final Confirmation", c.second, { { "confirmText", c.typed } });

        const auto messages = page.messages();
        if (*c.outcome == 0)
        {
            EXPECT_TRUE (messages.empty()) << c.typed;
        }
        else
        {
            ASSERT_EQ (messages.size(), 1u) << c.typed;
        }
        if (! messages.empty())
        {
            // Only the title prefix is compared, since the rest of a failure message comes from
            // the missing backend.
            EXPECT_TRUE (messages[0].startsWith (c.outcome)) << c.typed << " -> " << messages[0];
        }
        if (juce::String (c.outcome) == "Cancelled" && ! messages.empty())
        {
            EXPECT_EQ (messages[0], "Cancelled|You did not type DELETE correctly. Project was NOT deleted.");
        }
    }
}

//==============================================================================
TEST (BatchMoveTracker, SummaryTexts)
{
    // Two of three copied: the title gets "(with errors)", the message lists the copied names,
    // then a blank line, then the failed ones, each with its count. The status is succeeded over
    // total.
    BatchMoveTracker copy;
    copy.isCopy = true;
    copy.total = 3;
    copy.succeeded = { "a.wav", "c.wav" };
    copy.failed = { "b.wav" };
    const auto copied = copy.summarise();
    EXPECT_EQ (copied.title, "Batch Copy Complete (with errors)");
    EXPECT_EQ (copied.message, "Copied (2):\na.wav\nc.wav\n\nFailed (1):\nb.wav\n");
    EXPECT_EQ (copied.status, "2/3 items copied");
    EXPECT_TRUE (copied.withErrors);

    // Default move wording; with no failures the title has no suffix and no Failed section is
    // written.
    BatchMoveTracker move;
    move.total = 1;
    move.succeeded = { "x" };
    const auto moved = move.summarise();
    EXPECT_EQ (moved.title, "Batch Move Complete");
    EXPECT_EQ (moved.message, "Moved (1):\nx\n");
    EXPECT_EQ (moved.status, "1/1 items moved");
}

TEST (MoveCopy, MovesOntoTheirOwnPlaceSendNothing)
{
    FakeStructurePage page;
    MoveCopy mover (page, nullptr, nullptr);   // a request would fail with "Backend client not initialized"

    // Moving into the folder that already holds the item is refused before any send, for the root
    // ("") as for "Beats".
    mover.moveItem ("a.wav", false, "", ScopeKey::personal(), ScopeKey::personal());
    mover.moveItem ("Beats/b.wav", false, "Beats", ScopeKey::personal(), ScopeKey::personal());
    EXPECT_EQ (page.messages(), (std::vector<juce::String> { "Cannot Move|The item is already in this location.",
                                                             "Cannot Move|The item is already in this location." }));
    EXPECT_TRUE (page.statusTexts.isEmpty());

    // Two files already in "Beats" plus a non-object entry that counts toward the total but
    // appears in neither list.
    juce::Array<juce::var> items;
    for (const auto* path : { "Beats/b.wav", "Beats/c.wav" })
    {
        auto* item = new juce::DynamicObject();
        item->setProperty ("blobPath", path);
        item->setProperty ("isFolder", false);
        item->setProperty ("itemName", juce::String (path).fromLastOccurrenceOf ("/", false, false));
        items.add (juce::var (item));
    }
    items.add (juce::var ("not an object"));
    mover.batchMoveItems (items, "Beats", ScopeKey::personal(), ScopeKey::personal());

    // The two earlier refusals plus the batch summary, which uses the warning icon.
    ASSERT_EQ (page.dialogs.requests.size(), 3u);
    const auto& summary = page.dialogs.requests.back();
    EXPECT_EQ (summary.title, "Batch Move Complete (with errors)");
    EXPECT_EQ (summary.message, "Failed (2):\nb.wav (already in location)\nc.wav (already in location)\n");
    EXPECT_EQ (summary.icon, ui::DialogService::Icon::warning);
    EXPECT_EQ (page.lastStatus(), "0/3 items moved");
    EXPECT_FALSE (page.progressVisible);
    EXPECT_TRUE (page.labelTexts.isEmpty());   // no item was sent
}

TEST (MoveCopy, ReloadRule)
{
    const auto personal = ScopeKey::personal(), shared = ScopeKey::shared(), p1 = ScopeKey::project ("p1");
    struct Case
    {
        ScopeKey from, to;
        ScopeSet reloads, broadcast;
    };
    // Same-scope moves reload and broadcast only that scope. Between personal and shared the
    // storage roots are reloaded, a project move reloads both ends, and each cross-scope case
    // broadcasts everything.
    for (const auto& c : { Case { personal, personal, ScopeSet::of (personal), ScopeSet::of (personal) },
                           Case { personal, shared, ScopeSet::storageRoots(), ScopeSet::everything() },
                           Case { shared, personal, ScopeSet::storageRoots(), ScopeSet::everything() },
                           Case { personal, p1, ScopeSet { { p1, personal } }, ScopeSet::everything() },
                           Case { p1, shared, ScopeSet { { p1, shared } }, ScopeSet::everything() },
                           Case { p1, p1, ScopeSet::of (p1), ScopeSet::of (p1) } })
    {
        FakeStructurePage page;
        MoveCopy mover (page, nullptr, nullptr);
        mover.refreshAfterMoveOrCopy (c.from, c.to);
        ASSERT_EQ (page.reloads.size(), 1u);
        EXPECT_EQ (page.reloads[0], c.reloads) << c.from.stateKey() << " -> " << c.to.stateKey();
        ASSERT_EQ (page.broadcasts.size(), 1u);
        EXPECT_EQ (page.broadcasts[0], c.broadcast) << c.from.stateKey() << " -> " << c.to.stateKey();
    }
}

TEST (MoveCopy, PathsTheValidatorRefusesAreNotSent)
{
    FakeStructurePage page;
    MoveCopy mover (page, nullptr, nullptr);
    // A source path the validator refuses fails the copy with one "Copy Failed" message and no
    // progress label.
    mover.copyItem (juce::String::fromUTF8 ("a\xe2\x80\xae" "b.wav"), false, "Dest", ScopeKey::personal(), ScopeKey::personal());
    EXPECT_EQ (page.lastStatus(), "Copy failed");
    ASSERT_EQ (page.messages().size(), 1u);
    EXPECT_TRUE (page.messages()[0].startsWith ("Copy Failed|"));
    EXPECT_TRUE (page.labelTexts.isEmpty());
}

//==============================================================================
TEST (SharedPoll, FirstRefreshThenPollWhileLinksLive)
{
    // Call counters for the poll's callbacks; links is the live link count the poll reads.
    int checks = 0, refreshes = 0, repaints = 0;
    size_t links = 0;
    // The callbacks are, in order: start a check, refresh the link lists, count live links,
    // repaint. This poll takes no clock callback, so each step is given the time.
    SharedPoll poll ({ [&] { ++checks; }, [&] { ++refreshes; }, [&] { return links; }, [&] { ++repaints; } });

    poll.firstRefreshStep (100'000);
    EXPECT_EQ (refreshes, 0);   // the shared scope was never listed

    // The first refresh fires 3,000 ms after the shared scope is checked, at 103,000, and only
    // once, as the step at 110,000 shows.
    poll.sharedChecked (100'000);
    poll.firstRefreshStep (102'999);
    EXPECT_EQ (refreshes, 0);
    poll.firstRefreshStep (103'000);
    poll.firstRefreshStep (110'000);
    EXPECT_EQ (refreshes, 1);

    poll.pollStep (200'000);
    EXPECT_EQ (repaints + checks, 0);   // no live link: nothing to poll

    // With live links, each pollStep repaints. A check with a list refresh starts 15,000 ms after
    // the last sharedChecked: 100,000 + 15,000 = 115,000.
    links = 2;
    poll.pollStep (114'999);
    EXPECT_EQ (repaints, 1);
    EXPECT_EQ (checks, 0);
    poll.pollStep (115'000);
    EXPECT_EQ (checks, 1);
    EXPECT_EQ (refreshes, 2);
    // A new sharedChecked at 115,500 pushes the next check to 130,500, so the step at 116,000 only
    // repaints, for the third repaint.
    poll.sharedChecked (115'500);
    poll.pollStep (116'000);
    EXPECT_EQ (checks, 1);
    EXPECT_EQ (repaints, 3);
}

//==============================================================================
TEST (QuickShareLinks, LookupsUnderTheLock)
{
    FakeStructurePage page;
    QuickShareLinks links (page, nullptr);
    // The duplicate "Mix" records collapse into one, the later winning, leaving three active links
    // including the expired "Mixes".
    links.replaceAll ({ shareLink ("Mix", "old", isoAt (page.now + 90 * minute)),
                        shareLink ("Mix/Sub", "t-sub"),
                        shareLink ("Mixes", "t-mixes", isoAt (page.now - 1)),
                        shareLink ("Mix", "t-mix", isoAt (page.now + 90 * minute)) });

    EXPECT_EQ (links.getNumActive(), 3u);
    EXPECT_EQ (links.getQuickShareToken ("Mix"), "t-mix");   // the later of two wins
    EXPECT_EQ (links.getQuickShareToken ("Nope"), "");
    // Remaining time tracks page.now. No readable expiry and an expired link both give "0:00"; an
    // unknown folder gives an empty string.
    EXPECT_EQ (links.getQuickShareTimeRemaining ("Mix"), "90:00");
    page.now += 1000;
    EXPECT_EQ (links.getQuickShareTimeRemaining ("Mix"), "89:59");
    EXPECT_EQ (links.getQuickShareTimeRemaining ("Mix/Sub"), "0:00");   // no readable expiry
    EXPECT_EQ (links.getQuickShareTimeRemaining ("Mixes"), "0:00");
    EXPECT_EQ (links.getQuickShareTimeRemaining ("Nope"), "");

    // Without a backend the active links cannot be read: even a folder the
    // map knows no link for is never taken for done.
    for (const auto* folder : { "Other", "Mix" })
    {
        bool ok = true;
        std::string error;
        // For both folders, the callback reports false with a non-empty reason.
        links.revokeUnder (page.user, folder, [&] (bool revoked, const std::string& why) { ok = revoked; error = why; });
        EXPECT_FALSE (ok) << folder;
        EXPECT_FALSE (error.empty()) << folder;
    }

    links.confirmCancelQuickShare ("Nope", "Nope");
    EXPECT_TRUE (page.dialogs.requests.empty());   // no link, no question
}

TEST (QuickShareCreation, RootAndMissingBackend)
{
    FakeStructurePage page;
    QuickShareLinks links (page, nullptr);
    std::vector<juce::String> clipboard;
    // Records each text that would be copied to the clipboard; it stays empty because no link is
    // created.
    QuickShareCreation sharing (page, nullptr, links, [&] (const juce::String& text) { clipboard.push_back (text); });

    // The root folder is refused with a hint to create a subfolder, while "Mix" gets further and
    // fails on the missing backend.
    sharing.showQuickShareDialog ("", "QuickShare", "read", true);
    sharing.showQuickShareDialog ("Mix", "Mix", "read", false);
    EXPECT_EQ (page.messages(), (std::vector<juce::String> {
        "QuickShare|To use QuickShare, please create a subfolder first.\n\nRight-click this folder and select "
        "\"Create subfolder...\" to get started.",
        "Error|Backend client not initialized" }));
    EXPECT_TRUE (clipboard.empty());
}
