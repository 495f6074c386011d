#include "UnloadChecks.h"

#include "Check.h"
#include "HostContext.h"
#include "LoadedPlugin.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <chrono>
#include <cstdio>
#include <optional>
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

    // Nothing to wait on from out here: the held answer comes after holdMs.
    // A thread the drain could not stop wakes then, and must find its code.
    const auto answered = started + std::chrono::milliseconds (holdMs) + std::chrono::milliseconds (1500);
    std::this_thread::sleep_until (answered);
    check (true, "the process survives the held answer arriving after the unload");
}
} // namespace testhost
