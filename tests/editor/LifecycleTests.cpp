// The editor's construction and destruction, its reference count, its
// independence from other editors of the process, and what a closed editor
// leaves waiting in the message loop.

#include "EditorTestSupport.h"

#include "FileManagerView.h"
#include "ModuleThreads.h"
#include "ProcessSession.h"
#include "SessionClock.h"
#include "SessionEnvironment.h"
#include "SessionModuleEnd.h"
#include "SharedOAuthManagers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lifecycletests
{
using namespace editortest;
using namespace Steinberg;

namespace
{
const std::vector<std::string> signedOutConstruction {
    "getOrCreate: creating new LoginDialogJUCE (multi-instance mode)",
    "TokenStorage initialized",
    "LoginDialogJUCE constructor called (version 0.7.6.1)",
    "Using shared Google OAuth manager from controller",
    "Using shared GitHub OAuth manager from controller",
    "Using shared Discord OAuth manager from controller",
    "Using shared Microsoft OAuth manager from controller",
    "Backend API client initialized (warm-up ping sent)",
    "FileManagerView constructor called",
    "LoginDialogJUCE constructor finished - size: 500x700, logged in: not yet known (reading the stored sign-in)",
    "Login expired or not found, showing login screen" };

// While the editor is alive the construction lines must all have appeared and no destructor line
// yet; closing the inner scope drops the ViewRef's only reference, so release logs a count of 1
// before the destructor runs.
TEST (EditorLifecycle, ConstructorAndDestructorLogTheirStepsInOrder)
{
    // Made before the editor, so the reader is already watching when the construction lines are
    // written.
    LogReader log;
    {
        ViewRef editor (makeEditor());
        EXPECT_TRUE (log.containsInOrder (signedOutConstruction));
        EXPECT_EQ (log.count ("LoginDialogJUCE destructor called"), 0);
    }

    // Checked after the scope has closed: the release and destructor lines must follow the last
    // construction line in that order.
    EXPECT_TRUE (log.containsInOrder ({ "Login expired or not found, showing login screen",
                                        "LoginDialogJUCE::release called (refCount before: 1)",
                                        "LoginDialogJUCE destructor called" }));
}

// Only the two providers nulled here get a fallback manager of the editor's own, and the log names
// all four providers in the same order as in a normal construction.
TEST (EditorLifecycle, MissingSharedProvidersAreReplacedByTheEditorsOwn)
{
    LogReader log;
    // auto deduces a value, so this is a copy, and nulling its fields leaves the process-wide
    // managers untouched for later tests.
    auto providers = getSharedOAuthManagers();
    providers.githubOAuth = nullptr;
    providers.microsoftOAuth = nullptr;

    ViewRef editor (LoginDialogJUCE::getOrCreate (providers));

    EXPECT_TRUE (log.containsInOrder ({ "Using shared Google OAuth manager from controller",
                                        "Creating fallback GitHub OAuth manager (no shared manager provided)",
                                        "Using shared Discord OAuth manager from controller",
                                        "Creating fallback Microsoft OAuth manager (no shared manager provided)" }));
}

// makeEditor hands back one reference, as the first addRef returning 2 shows; each call returns
// the new count, and only the release that reaches zero deletes, so the destructor line appears
// once and only after the fifth call.
TEST (EditorLifecycle, ReleaseDeletesTheEditorOnlyWhenTheLastReferenceGoes)
{
    LogReader log;
    auto* editor = makeEditor();

    EXPECT_EQ (editor->addRef(), 2u);
    EXPECT_EQ (editor->addRef(), 3u);
    EXPECT_EQ (editor->release(), 2u);
    EXPECT_EQ (editor->release(), 1u);
    EXPECT_EQ (log.count ("LoginDialogJUCE destructor called"), 0);

    EXPECT_EQ (editor->release(), 0u);
    EXPECT_EQ (log.count ("LoginDialogJUCE destructor called"), 1);
}

// For each supported interface a successful query stores the editor's IPlugView pointer and adds a
// reference, so one release brings the count back to the 1 held by the ViewRef.
TEST (EditorLifecycle, QueryInterfaceAnswersThePlugViewAndFUnknownOnly)
{
    ViewRef editor (makeEditor());

    for (const auto* iid : { &IPlugView::iid, &FUnknown::iid })
    {
        void* obj = nullptr;
        EXPECT_EQ (editor->queryInterface (*iid, &obj), kResultOk);
        EXPECT_EQ (obj, static_cast<IPlugView*> (editor.get()));
        EXPECT_EQ (editor->release(), 1u) << "queryInterface hands out a reference";
    }

    // Preset to a non-null value so the check below proves the refusing call writes nullptr
    // instead of leaving the out-parameter unchanged.
    void* obj = editor.get();
    EXPECT_EQ (editor->queryInterface (IPlugFrame::iid, &obj), kNoInterface);
    EXPECT_EQ (obj, nullptr);
}

TEST (EditorLifecycle, SignedOutEditorShowsTheSignInScreenWithItsTimerRunning)
{
    ViewRef editor (makeEditor());

    for (const auto* name : { "discordLoginButton", "githubLoginButton", "googleLoginButton", "microsoftLoginButton" })
    {
        auto* button = childNamed (*editor, name);
        ASSERT_NE (button, nullptr) << name;
        EXPECT_TRUE (button->isVisible() && button->isEnabled()) << name;
    }

    // ASSERT first so that a missing label stops the test instead of dereferencing null on the
    // next line.
    ASSERT_NE (labelWithText (*editor, "Quillmere"), nullptr);
    EXPECT_TRUE (labelWithText (*editor, "Quillmere")->isVisible());
    ASSERT_NE (labelWithText (*editor, "Sign in to access your files"), nullptr);
    EXPECT_TRUE (labelWithText (*editor, "Sign in to access your files")->isVisible());

    // The status line and the tips: the two labels without text.
    for (auto* label : childrenOfType<juce::Label> (signInScreenOf (*editor)))
    {
        // The title and subtitle carry text and are checked above; only the empty labels of the
        // sign-in screen must be hidden.
        if (label->getText().isNotEmpty())
            continue;
        EXPECT_FALSE (label->isVisible());
    }

    ASSERT_NE (buttonWithText (*editor, "Try again"), nullptr);
    EXPECT_FALSE (buttonWithText (*editor, "Try again")->isVisible());
    ASSERT_NE (buttonWithText (*editor, "Sign in with Apple"), nullptr);
    EXPECT_FALSE (buttonWithText (*editor, "Sign in with Apple")->isVisible());

    ASSERT_NE (tabsOf (*editor), nullptr);
    EXPECT_FALSE (tabsOf (*editor)->isVisible());
    // A signed-out editor keeps its timer running, at an interval of 1000 ms.
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (editor->getTimerInterval(), 1000);
}

TEST (EditorLifecycle, RestoredSessionShowsOnlyTheThemeToggleAndNoTimer)
{
    auto& session = getProcessSession();
    // A valid process session set before construction lets the editor skip the sign-in screen.
    session = { "google", "token", "user-1", "someone@example.com", true };
    LogReader log;
    ViewRef editor (makeEditor());
    // Cleared right after construction so later tests start without a session; the editor has
    // already read it.
    session = {};

    std::vector<juce::Component*> visible;
    for (auto* child : editor->getChildren())
        if (child->isVisible())
            visible.push_back (child);

    // With no message pumped yet, the theme toggle is the only visible child, and no timer runs.
    ASSERT_EQ (visible.size(), 1u);
    EXPECT_EQ (visible.front(), themeToggleOf (*editor));
    EXPECT_FALSE (editor->isTimerRunning());
    // The restored address is logged masked, keeping only its first letter and its domain.
    EXPECT_TRUE (log.containsInOrder ({ "Restoring session from process memory: s***@example.com",
                                        "User has valid Keychain session, skipping login screen",
                                        "LoginDialogJUCE constructor finished - size: 500x700, logged in: yes, pendingRefresh: no" }));
}

TEST (EditorLifecycle, PagesAreTheFiveTabsAndGoLastTabFirst)
{
    ViewRef editor (makeEditor());
    auto* tabs = tabsOf (*editor);
    ASSERT_NE (tabs, nullptr);
    EXPECT_EQ (tabs->getTabNames(), juce::StringArray ({ "Files", "Projects", "Account", "Options", "About" }));

    // Records each page's name as the page is deleted; the names are set from the tab names below
    // so the order can be compared with them.
    struct DeletionRecorder final : juce::ComponentListener
    {
        std::vector<juce::String> order;
        void componentBeingDeleted (juce::Component& page) override { order.push_back (page.getName()); }
    } recorder;

    for (int i = 0; i < tabs->getNumTabs(); ++i)
    {
        auto* page = tabs->getTabContentComponent (i);
        page->setName (tabs->getTabNames()[i]);
        page->addComponentListener (&recorder);
    }

    // The recorder is declared after the editor and would be destroyed first at scope end, so the
    // editor is released here while the listener still exists.
    editor.releaseNow();
    EXPECT_EQ (recorder.order, (std::vector<juce::String> { "About", "Options", "Account", "Projects", "Files" }));
}

TEST (EditorLifecycle, TwoEditorsInOneProcessAreIndependent)
{
    // Called before the LogReader exists, so any one-time creation of the shared providers happens
    // out of the log's sight; the zero count below then shows that neither editor created them
    // again.
    getSharedOAuthManagers();
    LogReader log;
    ViewRef first (makeEditor());
    ViewRef second (makeEditor());

    EXPECT_EQ (log.count ("LoginDialogJUCE constructor finished"), 2);
    EXPECT_EQ (log.count ("Creating process-level singleton"), 0) << "the providers are made once per process";
    // Each editor has its own Files page, and the page class's liveInstances counts both.
    EXPECT_NE (tabsOf (*first)->getTabContentComponent (0), tabsOf (*second)->getTabContentComponent (0));
    EXPECT_EQ (FileManagerView::liveInstances.size(), 2u);

    // Closing the first editor removes only its own Files page; the second keeps its timer and its
    // painting.
    first.releaseNow();
    EXPECT_EQ (FileManagerView::liveInstances.size(), 1u);
    EXPECT_TRUE (second->isTimerRunning());
    EXPECT_EQ (paintedColourAt (*second, 10, 10), juce::Colour (0xFFD3D3D3)) << "the other editor still paints";
}

TEST (EditorLifecycle, FirstPaintIsLoggedOnce)
{
    ViewRef editor (makeEditor());
    // Made after construction, so only the two paints below are counted, and only the first of
    // them logs.
    LogReader log;
    paintedColourAt (*editor, 10, 10);
    paintedColourAt (*editor, 10, 10);
    EXPECT_EQ (log.count ("LoginDialogJUCE::paint (first) - bounds: 0,0 500x700"), 1);
}

//==============================================================================
/** The message loop's clock, keeping an eye on what each delayed call holds:
    freed once the call has run or was cancelled. */
class WatchedClock final : public SessionClock
{
public:
    std::int64_t nowMs() override { return real->nowMs(); }

    // Each delayed call captures a fresh shared int. The clock keeps only a weak_ptr, so the int
    // lives exactly as long as the message loop keeps the wrapped function, and it expires once
    // the loop drops that function after running or cancelling it.
    std::unique_ptr<Pending> callAfter (int delayMs, std::function<void()> fn) override
    {
        auto held = std::make_shared<int>();
        holds.push_back (held);
        // The lambda's copy of held is the only strong owner once this function returns.
        return real->callAfter (delayMs, [held, fn = std::move (fn)] { fn(); });
    }

    // Posted calls pass through unwatched; only delayed calls are counted.
    void post (std::function<void()> fn) override { real->post (std::move (fn)); }

    int stillHeld() const
    {
        // Counts the delayed calls whose captured closure is still alive.
        return (int) std::count_if (holds.begin(), holds.end(), [] (const auto& held) { return ! held.expired(); });
    }

private:
    const std::shared_ptr<SessionClock> real = SessionClock::messageLoop();
    // Weak, so watching does not itself keep a closure alive; expired entries are never removed,
    // so the vector grows with every callAfter.
    std::vector<std::weak_ptr<int>> holds;
};

struct EarlyClose
{
    const char* name;
    bool afterTheRestoreAnswered;   // else at once, while the store is being read
};

// Lets gtest print a parameter by its name in failure messages.
void PrintTo (const EarlyClose& c, std::ostream* os) { *os << c.name; }

class AnEditorClosedWithinItsOpeningsBound : public testing::TestWithParam<EarlyClose> {};

TEST_P (AnEditorClosedWithinItsOpeningsBound, LeavesNoDelayedCallWaitingInTheMessageLoop)
{
    const auto& c = GetParam();
    const auto clock = std::make_shared<WatchedClock>();
    auto environment = SessionEnvironment::forThisUser();
    environment.clock = clock;

    {
        ViewRef editor (new LoginDialogJUCE (getSharedOAuthManagers(), environment));
        if (c.afterTheRestoreAnswered)
        {
            // Waits until the session state has left opening; a timeout fails the case here.
            ASSERT_TRUE (pumpUntil ([&] { return editor->getSessionState() != SessionState::opening; }));
        }
        // Without a delayed call pending at the moment of closing, the zero checked after the
        // scope would prove nothing.
        ASSERT_GT (clock->stillHeld(), 0) << "the opening waits for nothing: the case shows nothing";
    }

    // Checked with no message pumped after the close, so the editor's own destruction must have
    // released its delayed calls.
    EXPECT_EQ (clock->stillHeld(), 0) << "a delayed call of the closed editor still holds what it was given";

    // The store's reads and the warm-up ping end on their threads, and their
    // answers are delivered to nobody.
    EXPECT_TRUE (pumpUntil ([] { return backend::ModuleThreads::getInstance().getRunningCount() == 0; }));
    // Once the background threads have ended and the posted messages are pumped, their late
    // answers must not schedule new delayed calls for the closed editor.
    EXPECT_TRUE (testsupport::pumpPostedMessages());
    EXPECT_EQ (clock->stillHeld(), 0);
}

// Two rows; the name generator takes each row's name field, so the instances read
// Table/AnEditorClosedWithinItsOpeningsBound.LeavesNoDelayedCallWaitingInTheMessageLoop/WhileItReadsTheStore
// and so on.
INSTANTIATE_TEST_SUITE_P (Table, AnEditorClosedWithinItsOpeningsBound, testing::Values (
    EarlyClose { "WhileItReadsTheStore", false },
    EarlyClose { "AfterTheRestoreAnswered", true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TheModulesEnd, CancelsTheDelayedCallsStillPending)
{
    // What an object still alive at the end would have waiting (its own
    // end would cancel it later).
    auto held = std::make_shared<int>();
    const std::weak_ptr<int> watch = held;
    // A call 60 seconds away, far past the test, whose closure holds the only strong reference;
    // pending stays alive, so only the module's end can free the closure before the check.
    const auto pending = SessionClock::messageLoop()->callAfter (60000, [held = std::move (held)] {});

    const auto now = std::chrono::steady_clock::now();
    endSessionStepsAtModuleEnd (now, now);

    EXPECT_TRUE (watch.expired()) << "the module's end left a delayed call holding what it was given, in a timer of the framework";
}
} // namespace
} // namespace lifecycletests
