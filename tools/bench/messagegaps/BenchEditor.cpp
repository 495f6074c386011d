/*
 * Builds a LoginDialogJUCE over the test roots' environment, attaches it to a parent window and a
 * recording frame of its own, and reads back what it shows for the benchmark's scenarios. The
 * environment passes through adjusted, which sets in-turn file writing before the caller's adjust
 * runs, so a caller can still override it. The waits combine sessionEnded with personalRowsShown,
 * so they end on failure as well as on success. startSessionAs and freshUserId prepare the
 * process-wide session that the editor built next starts from.
 */
#include "BenchEditor.h"

#include "ProcessSession.h"
#include "SharedOAuthManagers.h"

namespace messagegaps
{
namespace
{
SessionEnvironment adjusted (const sessiontest::TestRoots& roots, const std::function<void (SessionEnvironment&)>& adjust)
{
    auto environment = roots.environment();
    // The session's files are written as the product writes them: the
    // tests' roots write them in place, on the message thread.
    environment.fileWriting = SessionFileWriting::inTurn();
    // An empty adjust is skipped.
    if (adjust)
        adjust (environment);
    return environment;
}
} // namespace

// Members are built in declaration order (roots, parent, frame, editor), so roots already exists
// when adjusted reads it, and parent and frame exist before the body attaches the editor.
BenchEditor::BenchEditor (const std::function<void (SessionEnvironment&)>& adjust)
    : editor (new LoginDialogJUCE (getSharedOAuthManagers(), adjusted (roots, adjust)))
{
    editor->setFrame (&frame);
    editor->attached (parent.getNativeHandle(), editortest::nativeWindowType());
}

BenchEditor::~BenchEditor()
{
    // Runs while every member is still alive; the editor is destroyed first afterwards, in reverse
    // declaration order.
    editor->removed();
}

void BenchEditor::drawNow()
{
    // Repaints every peer in the process, not only this editor's.
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        juce::ComponentPeer::getPeer (i)->performAnyPendingRepaintsNow();
}

bool BenchEditor::showsSignInButtons() const
{
    return sessiontest::showsSignInButtons (*editor);
}

bool BenchEditor::showsPages() const
{
    auto* tabs = editortest::tabsOf (*editor);
    return tabs != nullptr && tabs->isVisible();
}

bool BenchEditor::sessionEnded() const
{
    return ! isUnderWay (editor->getSessionState());
}

ScopeRows BenchEditor::personalRowsShown() const
{
    auto* page = filesPageOf (*editor);
    // The page can exist before its tabs are visible; until both hold, the result is loading.
    return page != nullptr && showsPages() ? personalRows (*page) : ScopeRows::loading;
}

bool BenchEditor::filesPageSettled() const
{
    // Also true when the session ended, so a wait on it stops on failure instead of running to its
    // time-out.
    return sessionEnded() || personalRowsShown() != ScopeRows::loading;
}

std::string BenchEditor::lastBoxTitle() const
{
    // Returns an empty string when no box has been shown.
    return roots.dialogs->shown.empty() ? std::string() : roots.dialogs->shown.back().box.title;
}

void startSessionAs (StandinClient& standin, const std::string& userId)
{
    const auto email = userId + "@example.test";
    const auto tokens = sessiontest::issueTokens (standin, "google",
                                                  R"({"id":")" + userId + R"(","email":")" + email
                                                      + R"(","name":"Bench User","login":")" + userId + R"("})");
    auto& session = getProcessSession();
    // The whole session is reset first, so no field of an earlier session survives.
    session = {};
    session.provider = "google";
    session.accessToken = tokens.accessToken;
    session.userId = userId;
    session.email = tokens.email;
    // An empty access token leaves the session marked not valid.
    session.valid = ! tokens.accessToken.empty();
}

std::string freshUserId (const char* purpose)
{
    // Hex of a random 64-bit value, so "logout" gives "bench-logout-" followed by that hex.
    const auto suffix = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    return std::string ("bench-") + purpose + "-" + suffix.toStdString();
}
} // namespace messagegaps
