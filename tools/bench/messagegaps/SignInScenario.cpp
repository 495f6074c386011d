// The sign-in with a slow token answer: the provider's 302 to the callback
// comes at once, its token endpoint answers tokenDelayMs later.

#include "Scenarios.h"

#include "BenchEditor.h"
#include "BrowserLauncher.h"
#include "ProcessSession.h"
#include "ProgramBrowser.h"
#include "ProviderHosts.h"

namespace messagegaps
{
ScenarioRun signIn (TickGaps& ticks, int tokenDelayMs)
{
    StandinClient standin;
    auth::setProviderBaseUrlForTesting (StandinClient::backendUrl());
    auth::setBrowserLauncherForTesting (auth::programAsBrowser (QM_DEMO_BROWSER_PATH));
    getProcessSession() = {};

    BenchEditor editor;
    if (! testsupport::pumpUntil ([&] { return editor.showsSignInButtons(); }, std::chrono::seconds (30)))
        return { {}, "no sign-in screen" };

    const auto fault = standin.post ("/__test/fault", R"({"path":"/microsoft/common/oauth2/v2.0/token","method":"POST",)"
                                                      R"("count":1,"delayMs":)" + std::to_string (tokenDelayMs) + "}");
    if (fault.status != 200)
        return { {}, "stand-in refused the delay (" + std::to_string (fault.status) + ")" };

    auto* button = dynamic_cast<juce::Button*> (editortest::childNamed (*editor, "microsoftLoginButton"));
    if (button == nullptr)
        return { {}, "no Microsoft button" };

    // A user clicks a button on a screen already drawn. A click on a window
    // never painted would time the window's first paint as the sign-in's:
    // a new shared image, which the display server copies whole while the
    // framework waits on it for an answer.
    editor.drawNow();
    if (! ticks.waitUntilQuiet (std::chrono::milliseconds (500), std::chrono::seconds (30)))
        return { {}, "the message thread did not settle" };

    ScenarioRun run;
    run.figures = ticks.measure ([button] { button->triggerClick(); },
                                 [&] { return editor.showsPages() || editor->getSessionState() == SessionState::failureCountdown; },
                                 std::chrono::seconds (120));
    run.outcome = editor.showsPages() ? "signed-in" : run.figures.finished ? "failed" : "timed-out";

    auth::setBrowserLauncherForTesting ({});
    return run;
}
} // namespace messagegaps
