// The structure commands' rules that need no stand-ins: texts, name rules,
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

namespace structurecommandrulestests
{
using namespace structure;
namespace texts = structure::quicksharetexts;

namespace
{
// Milliseconds in one minute, since page.now and every time passed to the text helpers are juce
// millisecond counts; for example, 90 * minute is 5,400,000.
constexpr juce::int64 minute = 60'000;

// Builds one link record shaped like the ones the backend lists. Leaving expiresAt at its empty
// default gives a link whose expiry cannot be read, and the lookups below show such a link as
// "0:00".
BackendClient::QuickShareSummary shareLink (const std::string& path, const std::string& token, const std::string& expiresAt = {})
{
    BackendClient::QuickShareSummary summary;
    summary.folderPath = path;
    summary.token = token;
    summary.expiresAt = expiresAt;
    return summary;
}

// Formats a millisecond time as ISO 8601 text with dividers. This lets the expiry test feed
// parseExpiry a string that must read back to exactly the same count.
std::string isoAt (juce::int64 ms)
{
    return juce::Time (ms).toISO8601 (true).toStdString();
}
} // namespace

//==============================================================================
TEST (QuickShareTexts, RecipientsAreSplitTrimmedAndChecked)
{
    // Each case pairs a raw recipients field with the list parseRecipients must return. Semicolons
    // split the field, blanks around each address are trimmed, and empty pieces from ";;" or at
    // either end are dropped. A repeated address is kept twice rather than merged.
    struct Case { const char* field; std::vector<juce::String> recipients; };
    for (const auto& c : { Case { "", {} },
                           Case { "   ", {} },
                           Case { " a@x.org ;; b@y.org ; ", { "a@x.org", "b@y.org" } },
                           Case { "a@x.org;a@x.org", { "a@x.org", "a@x.org" } } })
    {
        const auto parsed = texts::parseRecipients (c.field);
        EXPECT_EQ (std::vector<juce::String> (parsed.begin(), parsed.end()), c.recipients) << c.field;
    }

    // invalidRecipients returns the rejected entries in input order. "at@nodot" and "dot.no.at"
    // fail, and so does the empty entry, which shows as the trailing empty field after the last
    // "|".
    const auto invalid = texts::invalidRecipients ({ "ok@host.org", "at@nodot", "dot.no.at", "" });
    EXPECT_EQ (invalid.joinIntoString ("|"), "at@nodot|dot.no.at|");
    // These permission keys map to the labels that later appear in the QuickShare form title.
    EXPECT_EQ (texts::permissionLabel ("read"), "Read Only");
    EXPECT_EQ (texts::permissionLabel ("readwrite"), "Read & Write");
}

TEST (QuickShareTexts, RemainingTimeAndExpiryPhrase)
{
    // A fixed now keeps the cases independent of the real clock; each expiry is given as an offset
    // from it.
    const juce::int64 now = 1'800'000'000'000;
    struct Case { juce::int64 expiresIn; const char* remaining; const char* phrase; };
    // Remaining time is whole minutes, then seconds, with minutes never wrapped into hours (150
    // minutes stays "150:00") and partial seconds dropped (3,599,999 ms reads "59:59"). The phrase
    // floors to hours from 60 minutes up, to minutes from one minute up with no singular form ("in
    // 1 minutes"), and says "shortly" below a minute. Zero and negative offsets clamp to "0:00".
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
    // parseExpiry returns 0 for any text it cannot read. That is the same value expiryPhrase
    // treats as an unknown expiry, so an unreadable time never becomes a date.
    EXPECT_EQ (texts::parseExpiry ("not a time"), 0);
    EXPECT_EQ (texts::parseExpiry (""), 0);
    EXPECT_EQ (texts::parseExpiry ("2030-01-01T00:00:00Z\xf0\x9f"), 0) << "bytes that are no UTF-8 are no time";
    // Text written by isoAt must read back to the very count it was made from.
    EXPECT_EQ (texts::parseExpiry (isoAt (now)), now);
}

//==============================================================================
TEST (FolderCreation, NameRules)
{
    // Each case gives the exact refusal text expected; an empty refusal means the name is
    // accepted. One shared message covers slash, backslash, ".." and a tab as a control character.
    struct Case { juce::String name; juce::String parent; const char* refusal; };
    const juce::String bad = "Folder name cannot contain '/', '\\', '..', or control characters.";
    // The length limit is 255 characters: 255 "x" pass and 256 are refused. A leading dot, as in
    // ".config", is allowed, and a non-empty parent still lets a plain name through. Failure
    // output prints only the first 20 characters so the long cases stay readable.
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

    // What the folder name's own rules (the table above) let through, the
    // blob path rules still stop.
    EXPECT_TRUE (FolderCreation::refusalOfFolderName (juce::String::fromUTF8 ("a\xe2\x80\xae" "b"), "").isNotEmpty());   // bidi override
    EXPECT_TRUE (FolderCreation::refusalOfFolderName (juce::String::fromUTF8 ("x\xc2\x85y"), "").isNotEmpty());        // C1 control
    // Two hundred two-byte characters stay under the table's 255-character limit, yet the name is
    // still refused, so a segment is also held to a limit in bytes.
    EXPECT_TRUE (FolderCreation::refusalOfFolderName (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 200), "")
                     .isNotEmpty());   // 400 bytes in one segment
}

TEST (FolderCreation, RefusedNameAsksForNoGrant)
{
    // The fake page records each message as "title|text", along with the status and label texts.
    // That is how these tests see whether a request was ever started.
    FakeStructurePage page;
    FolderCreation folders (page, nullptr);   // no grant cache: any request would report "Backend client not initialized"

    // A refused name stops before any request: exactly one "Invalid Name" message appears, and
    // neither a status nor a progress label is set.
    folders.createFolder ("a..b", "", ScopeKey::personal());
    ASSERT_EQ (page.messages().size(), 1u);
    EXPECT_EQ (page.messages()[0], "Invalid Name|Folder name cannot contain '/', '\\', '..', or control characters.");
    EXPECT_TRUE (page.statusTexts.isEmpty());
    EXPECT_TRUE (page.labelTexts.isEmpty());

    // A valid name passes the rules and gets as far as the request, which then fails for want of a
    // backend. The contrast shows the refusal above happened earlier.
    folders.createFolder ("Fine", "", ScopeKey::personal());
    EXPECT_EQ (page.messages().back(), "Error|Backend client not initialized");
}

//==============================================================================
TEST (ProjectCommands, TypedDeleteConfirmation)
{
    // The typed word is accepted after trimming surrounding whitespace (tabs and newlines
    // included) and in any letter case.
    for (const auto* yes : { "DELETE", "delete", "  Delete  ", "\tdElEtE\n" })
        EXPECT_TRUE (ProjectCommands::isDeleteConfirmation (yes)) << yes;
    // Anything else is refused: empty text, extra characters, an inner space or a longer word.
    for (const auto* no : { "", "DELETE!", "DEL ETE", "DELETED", "remove" })
        EXPECT_FALSE (ProjectCommands::isDeleteConfirmation (no)) << no;
}

TEST (ProjectCommands, OnlyTheTypedWordGoesOn)
{
    // Without a backend, a confirmed deletion ends in "Delete failed": that
    // shows the confirmation passed; a refused one never gets that far.
    struct Case { int first; int second; const char* typed; const char* outcome; };
    // first is the button chosen in "Delete Project" and second the one in "Final Confirmation",
    // with -1 meaning the second dialog is never answered. An empty outcome means no message at
    // all. Button 0 in either dialog ends silently even with "DELETE" typed; button 1 with a wrong
    // word gives "Cancelled"; "  delete " reaches the deletion itself.
    for (const auto& c : { Case { 0, -1, "", "" },
                           Case { 1, 0, "DELETE", "" },
                           Case { 1, 1, "", "Cancelled" },
                           Case { 1, 1, "DELETE!", "Cancelled" },
                           Case { 1, 1, "  delete ", "Delete Failed" } })
    {
        // A fresh page and command object per case, so each case starts with no dialogs and no
        // messages.
        FakeStructurePage page;
        ProjectCommands commands (page, nullptr);
        commands.confirmDeleteProject ("prj_1", "Album");

        // The first dialog must name the project in quotes, so the user sees which one will be
        // removed.
        const auto* first = page.dialogs.find ("Delete Project");
        ASSERT_NE (first, nullptr);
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
            // Only the title prefix is compared, because the text after it for a failed deletion
            // comes from the missing backend.
            EXPECT_TRUE (messages[0].startsWith (c.outcome)) << c.typed << " -> " << messages[0];
        }
        if (juce::String (c.outcome) == "Cancelled" && ! messages.empty())
        {
            // A wrong word must produce exactly this cancellation, which tells the user the
            // project was kept.
            EXPECT_EQ (messages[0], "Cancelled|You did not type DELETE correctly. Project was NOT deleted.");
        }
    }
}

//==============================================================================
TEST (BatchMoveTracker, SummaryTexts)
{
    // A copy of three items where two succeeded. The title gets "(with errors)" once any item
    // failed. The message lists the copied names, then a blank line, then the failed ones, each
    // section headed with its count. The status is succeeded over total.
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

    // isCopy is left at its default, which gives move wording. With no failures the title has no
    // suffix and no Failed section is written.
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

    // Moving into the folder that already holds the item is refused before sending: "a.wav" sits
    // at the root, given as "", and "Beats/b.wav" is already in "Beats".
    mover.moveItem ("a.wav", false, "", ScopeKey::personal(), ScopeKey::personal());
    mover.moveItem ("Beats/b.wav", false, "Beats", ScopeKey::personal(), ScopeKey::personal());
    EXPECT_EQ (page.messages(), (std::vector<juce::String> { "Cannot Move|The item is already in this location.",
                                                             "Cannot Move|The item is already in this location." }));
    EXPECT_TRUE (page.statusTexts.isEmpty());

    // Two files already in "Beats" plus one entry that is not an object; all three count toward
    // the batch total.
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
    // The batch fails both in-place items with the "(already in location)" note. It lists nothing
    // for the non-object, which still counts toward "0/3".
    mover.batchMoveItems (items, "Beats", ScopeKey::personal(), ScopeKey::personal());

    // Three requests in all: the two single-move refusals above and the batch summary, shown with
    // the warning icon because items failed.
    ASSERT_EQ (page.dialogs.requests.size(), 3u);
    const auto& summary = page.dialogs.requests.back();
    EXPECT_EQ (summary.title, "Batch Move Complete (with errors)");
    EXPECT_EQ (summary.message, "Failed (2):\nb.wav (already in location)\nc.wav (already in location)\n");
    EXPECT_EQ (summary.icon, ui::DialogService::Icon::warning);
    EXPECT_EQ (page.lastStatus(), "0/3 items moved");
    // The progress display is hidden again once the batch ends.
    EXPECT_FALSE (page.progressVisible);
    EXPECT_TRUE (page.labelTexts.isEmpty());   // no item was sent
}

TEST (MoveCopy, AFolderIsNeverSentIntoItselfWithinItsScope)
{
    const auto personal = ScopeKey::personal(), shared = ScopeKey::shared();
    struct Case { bool copy; const char* source; bool folder; const char* destination; ScopeKey from, to; bool refused; };
    // A refusal needs a folder source, the same scope at both ends, and a destination equal to the
    // source or below it by whole path segments. "ab" is only a sibling, a path in another scope
    // is another folder, and a file named like a folder is not refused.
    const Case cases[] {
        { true,  "a",   true,  "a",     personal, personal, true  },
        { false, "a",   true,  "a/b",   personal, personal, true  },
        { true,  "a/b", true,  "a/b/c", shared,   shared,   true  },
        { false, "a",   true,  "ab",    personal, personal, false },   // a sibling, not below
        { true,  "a",   true,  "a",     personal, shared,   false },   // another scope's folder
        { false, "a",   true,  "a/b",   shared,   personal, false },
        { true,  "a",   false, "a",     personal, personal, false },   // a file beside a folder of its name
    };
    for (const auto& c : cases)
    {
        FakeStructurePage page;
        // The call below picks copyItem or moveItem through a member-function pointer, which works
        // because both take the same arguments.
        MoveCopy mover (page, nullptr, nullptr);   // a request would fail with "Backend client not initialized"
        (mover.*(c.copy ? &MoveCopy::copyItem : &MoveCopy::moveItem)) (c.source, c.folder, c.destination, c.from, c.to);

        const auto what = juce::String (c.copy ? "copy " : "move ") + c.source + " -> " + c.destination;
        if (c.refused)
        {
            EXPECT_EQ (page.messages(), (std::vector<juce::String> {
                c.copy ? "Cannot Copy|A folder cannot be copied into itself or one of its subfolders."
                       : "Cannot Move|A folder cannot be moved into itself or one of its subfolders." })) << what;
            EXPECT_TRUE (page.statusTexts.isEmpty()) << what << ": nothing is sent";
        }
        else
        {
            // An accepted item goes on to the send, whose first status text names the source after
            // "Copying" or "Moving". The send then fails for want of a backend, which this test
            // does not check.
            ASSERT_FALSE (page.statusTexts.isEmpty()) << what;
            EXPECT_EQ (page.statusTexts[0], juce::String (c.copy ? "Copying " : "Moving ") + c.source + "...") << what;
        }
    }

    // A batch fails such an item and sends the rest.
    FakeStructurePage page;
    // In a batch, folder "a" copied into "a/b" fails with "(into itself)", while "x.wav" is still
    // sent and fails without a backend. The progress label counts positions over the whole batch,
    // so the only item sent shows as 2/2.
    MoveCopy mover (page, nullptr, nullptr);
    juce::Array<juce::var> items;
    for (const auto* path : { "a", "x.wav" })
    {
        auto* item = new juce::DynamicObject();
        item->setProperty ("blobPath", path);
        item->setProperty ("isFolder", juce::String (path) == "a");
        item->setProperty ("itemName", path);
        items.add (juce::var (item));
    }
    mover.batchCopyItems (items, "a/b", personal, personal);
    ASSERT_EQ (page.messages().size(), 1u);
    EXPECT_EQ (page.messages()[0], "Batch Copy Complete (with errors)|Failed (2):\na (into itself)\nx.wav\n");
    EXPECT_EQ (page.labelTexts, juce::StringArray ("Copying 2/2: x.wav..."));
}

TEST (MoveCopy, ReloadRule)
{
    const auto personal = ScopeKey::personal(), shared = ScopeKey::shared(), p1 = ScopeKey::project ("p1");
    struct Case
    {
        ScopeKey from, to;
        ScopeSet reloads, broadcast;
    };
    // Within one scope, only that scope is reloaded and told. Moving between personal and shared
    // reloads the storage roots, and a move involving a project reloads exactly its two scopes.
    // Every cross-scope case broadcasts to everything.
    for (const auto& c : { Case { personal, personal, ScopeSet::of (personal), ScopeSet::of (personal) },
                           Case { personal, shared, ScopeSet::storageRoots(), ScopeSet::everything() },
                           Case { shared, personal, ScopeSet::storageRoots(), ScopeSet::everything() },
                           Case { personal, p1, ScopeSet { { p1, personal } }, ScopeSet::everything() },
                           Case { p1, shared, ScopeSet { { p1, shared } }, ScopeSet::everything() },
                           Case { p1, p1, ScopeSet::of (p1), ScopeSet::of (p1) } })
    {
        FakeStructurePage page;
        MoveCopy mover (page, nullptr, nullptr);
        // Called directly, the refresh step must reload exactly once and broadcast exactly once
        // per move or copy.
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
    // A source path the path validator refuses ends in a failed copy: a "Copy failed" status and
    // one "Copy Failed" message. No progress label appears, showing nothing was sent.
    mover.copyItem (juce::String::fromUTF8 ("a\xe2\x80\xae" "b.wav"), false, "Dest", ScopeKey::personal(), ScopeKey::personal());
    EXPECT_EQ (page.lastStatus(), "Copy failed");
    ASSERT_EQ (page.messages().size(), 1u);
    EXPECT_TRUE (page.messages()[0].startsWith ("Copy Failed|"));
    EXPECT_TRUE (page.labelTexts.isEmpty());
}

//==============================================================================
namespace
{
/** A SharedPoll over counters, its link lists held until the test answers them. */
struct PollBench
{
    // How often the poll called each callback, read back by the tests.
    int checks = 0, refreshes = 0, repaints = 0;
    // What the check callback returns; false models a check that could not start.
    bool checkStarts = true;
    // The live link count the poll reads; 0 means there is nothing to poll.
    size_t links = 0;
    // The bench clock, returned to the poll by the last callback and set either by tick or by hand
    // before an answer.
    juce::int64 now = 0;
    // Answer callbacks of link-list refreshes, held so a test can deliver them later and in any
    // order.
    std::vector<std::function<void()>> pendingLists;
    // The callbacks are, in order: start a check, refresh the link lists with an optional answer
    // callback, count live links, repaint, and read the time. A refresh without an answer callback
    // is only counted, which is how the first refresh differs from a poll's refresh.
    SharedPoll poll { { [this] { ++checks; return checkStarts; },
                        [this] (std::function<void()> answered)
                        {
                            ++refreshes;
                            if (answered)
                                pendingLists.push_back (std::move (answered));
                        },
                        [this] { return links; },
                        [this] { ++repaints; },
                        [this] { return now; } } };

    // Moves the clock and runs both timed steps, first-refresh before poll, as one timer tick
    // would.
    void tick (juce::int64 at)
    {
        now = at;
        poll.firstRefreshStep (at);
        poll.pollStep (at);
    }

    // Moves the held answers out before calling them, so an answer that queues another refresh
    // does not change the vector being walked.
    void answerLists()
    {
        auto answers = std::move (pendingLists);
        for (auto& answered : answers)
            answered();
    }
};
} // namespace

TEST (SharedPoll, FirstRefreshThenPollWhileLinksLive)
{
    PollBench bench;

    bench.tick (100'000);
    EXPECT_EQ (bench.refreshes, 0);   // the shared scope was never listed

    // sharedChecked marks the shared scope as listed at 100,000 ms. The first refresh comes 3,000
    // ms later, at 103,000, and only once, as the tick at 110,000 shows.
    bench.poll.sharedChecked (100'000);
    bench.tick (102'999);
    EXPECT_EQ (bench.refreshes, 0);
    bench.tick (103'000);
    bench.tick (110'000);
    EXPECT_EQ (bench.refreshes, 1);
    EXPECT_TRUE (bench.pendingLists.empty()) << "the first refresh is no poll";

    bench.tick (200'000);
    EXPECT_EQ (bench.repaints + bench.checks, 0);   // no live link: nothing to poll

    // With live links the poll repaints on each tick and starts a check 15,000 ms after the last
    // sharedChecked: 190,000 + 15,000 = 205,000. So the tick at 204,999 only repaints, and the one
    // at 205,000 checks and refreshes the lists.
    bench.links = 2;
    bench.poll.sharedChecked (190'000);
    bench.tick (204'999);
    EXPECT_EQ (bench.repaints, 1);
    EXPECT_EQ (bench.checks, 0);
    bench.tick (205'000);
    EXPECT_EQ (bench.checks, 1);
    EXPECT_EQ (bench.refreshes, 2);
    EXPECT_TRUE (bench.poll.isPolling());
}

TEST (SharedPoll, OnePollAtATimeAndTheNextFifteenSecondsAfterItEnded)
{
    // The poll's two answers in either order: the next poll waits for both,
    // then 15 s from the later.
    for (const bool checkFirst : { true, false })
    {
        // One link keeps the poll live. The first refresh at 103,000 and the poll at 115,000 leave
        // one check running and one list answer held.
        PollBench bench;
        bench.links = 1;
        bench.poll.sharedChecked (100'000);
        bench.tick (103'000);   // the first refresh
        bench.tick (115'000);
        ASSERT_EQ (bench.checks, 1);
        ASSERT_EQ (bench.pendingLists.size(), 1u);

        // A slow service: ticks long past 15 s start nothing more.
        for (juce::int64 t = 116'000; t <= 160'000; t += 1000)
            bench.tick (t);
        // While either answer is missing, ticks up to 160,000 start no second check and no other
        // refresh.
        EXPECT_EQ (bench.checks, 1) << checkFirst;
        EXPECT_EQ (bench.refreshes, 2) << checkFirst;

        // The clock is set before each answer because a list answer carries no time of its own, so
        // the poll takes the end time from the bench clock.
        bench.now = 161'000;
        if (checkFirst)
            bench.poll.sharedChecked (161'000);
        else
            bench.answerLists();
        // After only one of the two answers, the poll is still running and a tick at 170,000
        // starts nothing.
        EXPECT_TRUE (bench.poll.isPolling()) << checkFirst;
        bench.tick (170'000);
        EXPECT_EQ (bench.checks, 1) << checkFirst;

        bench.now = 162'000;
        if (checkFirst)
            bench.answerLists();
        else
            bench.poll.sharedChecked (162'000);
        // The second answer at 162,000 ends the poll, so the next check waits until 162,000 +
        // 15,000 = 177,000, whichever answer came last.
        EXPECT_FALSE (bench.poll.isPolling()) << checkFirst;

        bench.tick (176'999);
        EXPECT_EQ (bench.checks, 1) << checkFirst;
        bench.tick (177'000);
        EXPECT_EQ (bench.checks, 2) << checkFirst;
        EXPECT_EQ (bench.refreshes, 3) << checkFirst;
    }
}

TEST (SharedPoll, ACheckThatCannotStartAndAnswersFromBeforeAResetEndNothing)
{
    // A poll is running from 115,000 when the session is reset.
    PollBench bench;
    bench.links = 1;
    bench.poll.sharedChecked (100'000);
    bench.tick (103'000);
    bench.tick (115'000);
    ASSERT_TRUE (bench.poll.isPolling());

    // A new session: the old poll's answer must not end a poll of the new one.
    bench.poll.reset();
    // After the reset, the first refresh runs again 3,000 ms after the new sharedChecked. From
    // 215,000 the check callback returns false.
    bench.poll.sharedChecked (200'000);
    bench.tick (203'000);
    bench.checkStarts = false;
    bench.tick (215'000);
    // The check callback was still called, and both the old session's and the new session's list
    // answers are held.
    ASSERT_EQ (bench.checks, 2);
    ASSERT_EQ (bench.pendingLists.size(), 2u);
    bench.pendingLists.front()();   // the old session's answer
    EXPECT_TRUE (bench.poll.isPolling());

    // The check never started: the link list alone ends the poll.
    bench.now = 216'000;
    bench.pendingLists.back()();
    EXPECT_FALSE (bench.poll.isPolling());
    // The end at 216,000 places the next poll at 231,000.
    bench.tick (230'999);
    EXPECT_EQ (bench.checks, 2);
    bench.tick (231'000);
    EXPECT_EQ (bench.checks, 3);
}

//==============================================================================
TEST (QuickShareLinks, LookupsUnderTheLock)
{
    // page.now is the clock the link lookups read for remaining time.
    FakeStructurePage page;
    QuickShareLinks links (page, nullptr);
    // Two records for "Mix" collapse into one entry keyed by folder path, the later replacing the
    // earlier, so four records give three active links. The expired "Mixes" entry is still
    // counted.
    links.replaceAll ({ shareLink ("Mix", "old", isoAt (page.now + 90 * minute)),
                        shareLink ("Mix/Sub", "t-sub"),
                        shareLink ("Mixes", "t-mixes", isoAt (page.now - 1)),
                        shareLink ("Mix", "t-mix", isoAt (page.now + 90 * minute)) });

    EXPECT_EQ (links.getNumActive(), 3u);
    EXPECT_EQ (links.getQuickShareToken ("Mix"), "t-mix");   // the later of two wins
    EXPECT_EQ (links.getQuickShareToken ("Nope"), "");
    // Remaining time follows page.now: 90 minutes, then one second less after the clock advances
    // 1,000 ms. A link with no readable expiry and an expired link both show "0:00"; an unknown
    // folder gives an empty string.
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
        // Each attempt reports through the callback with false and a non-empty reason.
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
    // The clipboard callback records each text QuickShare would copy, so an empty list proves no
    // link was made.
    QuickShareCreation sharing (page, nullptr, links, [&] (const juce::String& text) { clipboard.push_back (text); });

    // The root folder, flagged by the last argument, is refused with a hint to create a subfolder.
    // A normal folder gets past that check and fails on the missing backend.
    sharing.showQuickShareDialog ("", "QuickShare", "read", true);
    sharing.showQuickShareDialog ("Mix", "Mix", "read", false);
    EXPECT_EQ (page.messages(), (std::vector<juce::String> {
        "QuickShare|To use QuickShare, please create a subfolder first.\n\nRight-click this folder and select "
        "\"Create subfolder...\" to get started.",
        "Error|Backend client not initialized" }));
    EXPECT_TRUE (clipboard.empty());
}

TEST (DisplayTexts, NamesShowWithoutCharactersThatReorderOrHideTheText)
{
    const auto hostile = juce::String::fromUTF8 ("Mi\xe2\x80\xae\x07x");   // reads "Mix" once cleaned

    FakeStructurePage page;
    {
        MoveCopy mover (page, nullptr, nullptr);   // the item fails at once: "Backend client not initialized"
        auto* item = new juce::DynamicObject();
        item->setProperty ("blobPath", "Mix.wav");
        item->setProperty ("isFolder", false);
        item->setProperty ("itemName", hostile + ".wav");
        mover.batchCopyItems (juce::Array<juce::var> { juce::var (item) }, "Dest", ScopeKey::personal(), ScopeKey::personal());
        // The progress label and the failure summary both show the cleaned name "Mix.wav".
        EXPECT_EQ (page.labelTexts, juce::StringArray ("Copying 1/1: Mix.wav..."));
        ASSERT_FALSE (page.messages().empty());
        EXPECT_EQ (page.messages().back(), "Batch Copy Complete (with errors)|Failed (1):\nMix.wav\n");
    }
    {
        QuickShareLinks links (page, nullptr);
        // A backend client is given so the dialog gets past the missing-backend refusal and shows
        // its form, titled with the permission label.
        QuickShareCreation sharing (page, BackendClient::forTesting ("http://127.0.0.1:9"), links, [] (const juce::String&) {});
        sharing.showQuickShareDialog ("Mix", hostile, "read", false);
        const auto* form = page.dialogs.find ("QuickShare (Read Only)");
        ASSERT_NE (form, nullptr);
        // The form shows the cleaned folder name, while the line breaks in the form text stay
        // intact.
        EXPECT_TRUE (form->message.startsWith ("Share folder 'Mix' via a temporary link.\n\n")) << form->message;
        EXPECT_TRUE (form->message.contains ("\n\nOptionally")) << "the template's own line breaks stay";
    }
}
} // namespace structurecommandrulestests
