// The module's entry points. Loading the module builds only constants; the
// GUI framework starts when the host calls the init entry point on its UI
// thread, which becomes the message thread of every editor.

#include "MyFileController.h"
#include "MyFileProcessor.h"
#include "PluginIds.h"
#include "CallbackServer.h"
#include "ModuleThreads.h"
#include "NativeDragDrop.h"
#include "PluginFactory.h"
#include "SessionModuleEnd.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{
// How long the exit entry point waits for our work to end: the refreshes'
// answers and the credential steps the user's sign-in or sign-out still
// needs, then our threads once their connections are aborted. The host's UI
// thread waits with it, but only at unload; a thread still stuck after that
// keeps the module pinned instead.
constexpr std::chrono::milliseconds endBound { 2000 };

// Of that, how long a provider's refresh answer is waited for: its rotated
// tokens replace the stored ones, and are lost with the module if they come
// later. The rest settles them with the store.
constexpr std::chrono::milliseconds refreshAnswerWait { 1500 };

// The least the drain waits, whatever the steps before it took.
constexpr std::chrono::milliseconds leastDrainWait { 250 };

bool guiFrameworkRunning = false;
Steinberg::PluginFactory* factoryInstance = nullptr;

bool startGuiFramework() noexcept
{
    try
    {
        if (! guiFrameworkRunning)
        {
            juce::initialiseJuce_GUI();
            juce::MessageManager::getInstance();
            guiFrameworkRunning = true;
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool stopGuiFramework() noexcept
{
    try
    {
        // Nothing of ours may still run once the host unloads the module:
        // sign-in callback servers, request workers, the providers' token
        // requests and pings are stopped and joined before the framework goes.
        // First the session's work ends: what the user already has (a
        // refresh's tokens, a sign-out) is saved or done, and no lock is left
        // for a static to release in the module's detach.
        const auto endStarted = std::chrono::steady_clock::now();
        const auto endsBy = endStarted + endBound;
        auth::stopAllCallbackServers();
        endSessionStepsAtModuleEnd (endStarted + refreshAnswerWait, endsBy);

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (endsBy - std::chrono::steady_clock::now());
        backend::ModuleThreads::getInstance().drain (std::max (left, leastDrainWait));
        // The drag's window monitor is a timer of the framework: it goes first.
        NativeDragDrop::shutdown();

        if (guiFrameworkRunning)
        {
            guiFrameworkRunning = false;
            juce::shutdownJuce_GUI();
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

/** Clears the module's pointer when the host releases the factory for good,
    so a later GetPluginFactory builds a fresh one. */
class ModuleFactory final : public Steinberg::PluginFactory
{
public:
    using Steinberg::PluginFactory::PluginFactory;
    ~ModuleFactory() override { factoryInstance = nullptr; }
};

Steinberg::PluginFactory* createFactory()
{
    using namespace Steinberg;
    using namespace MyCompany::VstPlugin;

    const PFactoryInfo info ("Quillmere", "https://quillmere.com", "mailto:support@quillmere.com",
                             PFactoryInfo::kUnicode);
    // Owned until it is handed out, so a failed registration frees it.
    auto factory = std::make_unique<ModuleFactory> (info);

    factory->registerClass (PClassInfo2 (MyFileProcessorUID.toTUID(), PClassInfo::kManyInstances,
                                         kVstAudioEffectClass, "Quillmere", Vst::kDistributable,
                                         Vst::PlugType::kFx, nullptr, pluginVersion, sdkVersionText),
                            MyFileProcessor::createInstance);

    factory->registerClass (PClassInfo2 (MyFileControllerUID.toTUID(), PClassInfo::kManyInstances,
                                         kVstComponentControllerClass, "quillmereController", 0,
                                         "", nullptr, pluginVersion, sdkVersionText),
                            MyFileController::createInstance);
    return factory.release();
}
} // namespace

extern "C"
{
SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    try
    {
        if (factoryInstance == nullptr)
            factoryInstance = createFactory();
        else
            factoryInstance->addRef();
        return factoryInstance;
    }
    catch (...)
    {
        return nullptr;
    }
}

#if SMTG_OS_WINDOWS
SMTG_EXPORT_SYMBOL bool InitDll()  { return startGuiFramework(); }
SMTG_EXPORT_SYMBOL bool ExitDll()  { return stopGuiFramework(); }
#else
SMTG_EXPORT_SYMBOL bool ModuleEntry (void*) { return startGuiFramework(); }
SMTG_EXPORT_SYMBOL bool ModuleExit()        { return stopGuiFramework(); }
#endif
}
