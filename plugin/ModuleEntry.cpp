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

#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>

using namespace Steinberg;
using namespace MyCompany::VstPlugin;

namespace
{
// How long the exit entry point waits for our threads once their connections
// are aborted. The host's UI thread waits with it, but only at unload; a
// thread still stuck after that keeps the module pinned instead.
constexpr std::chrono::milliseconds threadDrainBound { 2000 };

bool guiFrameworkRunning = false;
PluginFactory* factoryInstance = nullptr;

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
        auth::stopAllCallbackServers();
        backend::ModuleThreads::getInstance().drain (threadDrainBound);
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
class ModuleFactory final : public PluginFactory
{
public:
    using PluginFactory::PluginFactory;
    ~ModuleFactory() override { factoryInstance = nullptr; }
};

PluginFactory* createFactory()
{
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
SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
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
