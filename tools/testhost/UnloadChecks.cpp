#include "UnloadChecks.h"

#include "Check.h"
#include "HostContext.h"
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

using namespace Steinberg;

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

Vst::IEditController* createController (IPluginFactory& factory)
{
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info;
        if (factory.getClassInfo (i, &info) != kResultOk || std::string (info.category) != kVstComponentControllerClass)
            continue;

        void* obj = nullptr;
        if (factory.createInstance (info.cid, Vst::IEditController::iid, &obj) == kResultOk)
            return static_cast<Vst::IEditController*> (obj);
    }
    return nullptr;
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
        check (controller != nullptr && controller->initialize (&host) == kResultOk, "controller created and initialised");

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
} // namespace testhost
