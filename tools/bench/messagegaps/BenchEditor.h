#pragma once

#include "EditorTestSupport.h"
#include "PageReach.h"
#include "SessionTestSupport.h"

#include <functional>
#include <string>

/** One editor as the tests build it: LoginDialogJUCE with the process's
    shared providers over temporary roots (application data, log file, an
    in-memory credential store, dialogs that record every box and answer
    none), attached to a window of its own that stands in for the host's.
    Message thread only. */
namespace messagegaps
{
class BenchEditor
{
public:
    /** adjust may change the session environment before the editor is built
        (a drag cache of the benchmark's own). */
    explicit BenchEditor (const std::function<void (SessionEnvironment&)>& adjust = {});
    ~BenchEditor();

    LoginDialogJUCE& operator*() const  { return *editor; }
    LoginDialogJUCE* operator->() const { return editor.get(); }

    /** Paints now whatever the process's windows (the editor's and its
        parent's) have to paint, as their next repaint would. */
    void drawNow();

    /** The sign-in screen shows its provider buttons. */
    bool showsSignInButtons() const;

    /** The tabbed pages show. */
    bool showsPages() const;

    /** No session is under way any more: it failed, or it was logged out. */
    bool sessionEnded() const;

    /** What the Files page's personal root shows once the pages show;
        loading until then. */
    ScopeRows personalRowsShown() const;

    /** The pages show the personal scope's rows, or the session ended. */
    bool filesPageSettled() const;

    /** The newest box shown through the dialog service, "" when none was. */
    std::string lastBoxTitle() const;

    sessiontest::TestRoots roots;

private:
    editortest::ParentWindow parent;
    editortest::RecordingPlugFrame frame;
    editortest::ViewRef editor;

    JUCE_DECLARE_NON_COPYABLE (BenchEditor)
};

/** A signed-in session of a stand-in user in this process, as an editor
    opened after a sign-in finds it: the editor built next starts it. The
    user is named by its provider id; the same id is the same account. */
void startSessionAs (StandinClient& standin, const std::string& userId);

/** A provider user id no run has used: "bench-<purpose>-<random hex>". */
std::string freshUserId (const char* purpose);
} // namespace messagegaps
