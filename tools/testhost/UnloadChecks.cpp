#include "UnloadChecks.h"

#include "Check.h"
#include "CrossProcessLock.h"
#include "HostContext.h"
#include "HostPlugFrame.h"
#include "HostWindow.h"
#include "HttpFetch.h"
#include "LoadedPlugin.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>


namespace testhost
{
namespace
{
using Clock = std::chrono::steady_clock;

// The host's UI thread may stall for a frame when an editor closes, never for
// seconds; unloading may take the module's bounded drain of its threads.
constexpr auto closeBound = std::chrono::milliseconds (250);
constexpr auto unloadBound = std::chrono::milliseconds (4000);

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** The module's log file, where the module puts it: in TEMP, else TMP. */
std::string moduleLogText()
{
    const char* temp = std::getenv ("TEMP");
    if (temp == nullptr || *temp == 0)
        temp = std::getenv ("TMP");
    if (temp == nullptr || *temp == 0)
        return {};

    std::ifstream in (std::string (temp) + "/quillmere.log", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

void checkUnloadWithRequestInFlight (const std::string& moduleFile, int holdMs)
{
    const auto started = Clock::now();
    const auto logStart = moduleLogText().size();
    const auto logSinceStart = [logStart]
    {
        const auto text = moduleLogText();
        return text.size() > logStart ? text.substr (logStart) : std::string();
    };
    double closeMs = 0, unloadMs = 0;

    {
        std::optional<LoadedPlugin> plugin (std::in_place, moduleFile);
        HostContext host;

        auto* controller = createController (plugin->getFactory());
        check (controller != nullptr && controller->initialize (&host) == Steinberg::kResultOk, "controller created and initialised");

        auto* view = controller->createView ("editor");
        check (view != nullptr, "createView(\"editor\") gives a view, which sends its warm-up ping");

        // The editor stays open a moment, as a user's would, so the ping is
        // on the wire (and held by the backend) when it closes.
        std::this_thread::sleep_for (std::chrono::milliseconds (500));

        const auto closing = Clock::now();
        view->release();
        closeMs = millisecondsSince (closing);

        controller->terminate();
        controller->release();

        const auto unloading = Clock::now();
        plugin.reset(); // releases the factory, calls the exit entry point, unloads
        unloadMs = millisecondsSince (unloading);
    }

    std::printf ("testhost: editor closed in %.1f ms, module unloaded in %.1f ms, with a request in flight\n",
                 closeMs, unloadMs);
    check (closeMs < std::chrono::duration<double, std::milli> (closeBound).count(),
           "closing the editor does not wait for the request");
    check (unloadMs < std::chrono::duration<double, std::milli> (unloadBound).count(),
           "unloading finishes within its bound");

    // Where the drain could stop the ping (curl aborts it), it ended before
    // the unload. Where it could not (WinINet under Wine), the thread was let
    // go in a module kept loaded for it: once the held answer comes it must
    // run to its end and write its last line. In an unmapped module it would
    // crash instead, and that line would never come.
    const std::string letGo = "module thread(s) still running at unload";
    const std::string pingEnded = "Warm-up ping ";
    const auto atUnload = logSinceStart();
    const auto letGoAt = atUnload.find (letGo);
    if (letGoAt == std::string::npos)
    {
        check (atUnload.find (pingEnded) != std::string::npos, "the drain ended the ping before the unload");
        return;
    }

    const auto deadline = started + std::chrono::milliseconds (holdMs) + std::chrono::seconds (15);
    bool ranToItsEnd = false;
    while (! ranToItsEnd && Clock::now() < deadline)
    {
        ranToItsEnd = logSinceStart().find (pingEnded, letGoAt) != std::string::npos;
        if (! ranToItsEnd)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    check (ranToItsEnd, "the thread let go at unload runs to its end in the module kept loaded for it");
    std::printf ("testhost: a thread was let go at unload; it ended within %.1f ms of the start\n", millisecondsSince (started));
}

namespace
{
// The provider's token path at the stand-in, and the credential's lock, of
// the sign-in the script staged.
constexpr const char* refreshPath = "/microsoft/common/oauth2/v2.0/token";
constexpr const char* credentialLock = "credential.microsoft";

/** Whether the stand-in has had the refresh request (it logs a request as
    it comes, before it holds the answer). */
bool standInHasRefreshRequest (const std::string& backendUrl)
{
    const auto answer = platform::httpFetch ("GET", backendUrl + "/__test/requests?path=" + refreshPath, {}, {}, 5000);
    return answer.answered && answer.status == 200 && answer.body.find ("\"requests\":[]") == std::string::npos
        && answer.body.find ("\"requests\":[") != std::string::npos;
}
} // namespace

void checkUnloadDuringRefresh (const std::string& moduleFile, int holdMs, bool answerDuringUnload)
{
    const char* backend = std::getenv ("QM_BACKEND_URL");
    check (backend != nullptr && *backend != 0, "QM_BACKEND_URL names the stand-ins");
    const std::string backendUrl (backend);

    // The refresh request reached the stand-in after notYetAsked and by
    // requested: the poll sees it only some time after it came.
    Clock::time_point notYetAsked, requested, unloadStarted, unloaded;
    {
        std::optional<LoadedPlugin> plugin (std::in_place, moduleFile);
        HostContext host;

        auto* controller = createController (plugin->getFactory());
        check (controller != nullptr && controller->initialize (&host) == Steinberg::kResultOk, "controller created and initialised");

        {
            // The editor restores the stored sign-in and refreshes its token
            // only as its messages are delivered: the host's loop runs until
            // the refresh is at the provider.
            auto window = HostWindow::open (500, 700);
            HostPlugFrame frame (*window);
            notYetAsked = Clock::now();
            auto* view = controller->createView ("editor");
            check (view != nullptr, "createView(\"editor\") gives a view");
            check (view->setFrame (&frame) == Steinberg::kResultOk, "setFrame");
            check (view->attached (window->getParentHandle(), window->getPlatformType()) == Steinberg::kResultOk, "attached");

            const auto giveUp = Clock::now() + std::chrono::seconds (60);
            for (;;)
            {
                const auto asking = Clock::now();
                if (standInHasRefreshRequest (backendUrl))
                    break;
                notYetAsked = asking;
                check (Clock::now() < giveUp, "the editor's refresh reached the stand-in provider");
                window->runEventsFor (20);
            }
            requested = Clock::now();

            view->removed();
            view->setFrame (nullptr);
            view->release();
        }

        controller->terminate();
        controller->release();

        unloadStarted = Clock::now();
        plugin.reset(); // releases the factory, calls the exit entry point, unloads
        unloaded = Clock::now();
    }

    // Taken at once, as another host process would take it: the module left
    // no lock behind, for its static objects or anything else to hold.
    auto taken = platform::CrossProcessLock::tryAcquire (credentialLock, std::chrono::milliseconds (200));
    const bool lockFree = taken.lock != nullptr;
    taken.lock.reset();

    // The stand-in answers holdMs after the request came: not before
    // earliestAnswer, not after latestAnswer. The staging holds unless the
    // clock shows the other order (an unload that waits for the answer
    // ends just after it, often before latestAnswer).
    const auto unloadMs = std::chrono::duration<double, std::milli> (unloaded - unloadStarted).count();
    const auto earliestAnswer = notYetAsked + std::chrono::milliseconds (holdMs);
    const auto latestAnswer = requested + std::chrono::milliseconds (holdMs);
    const auto sinceUnloadStarted = [unloadStarted] (Clock::time_point t)
    {
        return std::chrono::duration<double, std::milli> (t - unloadStarted).count();
    };
    std::printf ("testhost: unloaded in %.1f ms during a refresh; its answer was held until %.1f to %.1f ms after the unload began\n",
                 unloadMs, sinceUnloadStarted (earliestAnswer), sinceUnloadStarted (latestAnswer));

    check (unloadMs < std::chrono::duration<double, std::milli> (unloadBound).count(), "unloading finishes within its bound");
    check (lockFree, "another holder takes the credential's lock at once after the unload");
    if (answerDuringUnload)
        check (earliestAnswer < unloaded, "the refresh's answer came before the unload ended, as staged");
    else
        check (latestAnswer > unloaded, "the refresh's answer came after the unload, as staged");

    // A thread let go at the unload (its request could not be cut short)
    // must end in the module kept loaded for it, not crash the process.
    std::this_thread::sleep_until (latestAnswer + std::chrono::seconds (2));
}
} // namespace testhost
