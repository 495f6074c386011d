// The module's entry points. Loading the module builds only constants; the
// GUI framework starts when the host calls the init entry point on its UI
// thread, which becomes the message thread of every editor.

#include "MyFileController.h"
#include "MyFileProcessor.h"
#include "PluginIds.h"
#include "PluginFactory.h"
#include "WarmUpPing.h"

#include <juce_events/juce_events.h>

using namespace Steinberg;
using namespace MyCompany::VstPlugin;

namespace
{
bool guiFrameworkRunning = false;
PluginFactory* factoryInstance = nullptr;

bool startGuiFramework() noexcept
{
    if (! guiFrameworkRunning)
    {
        juce::initialiseJuce_GUI();
        juce::MessageManager::getInstance();
        guiFrameworkRunning = true;
    }
    return true;
}

bool stopGuiFramework() noexcept
{
    // Nothing of ours may still run once the host unloads the module.
    backend::stopWarmUpPings();

    if (guiFrameworkRunning)
    {
        juce::shutdownJuce_GUI();
        guiFrameworkRunning = false;
    }
    return true;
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
    auto* factory = new ModuleFactory (info);

    factory->registerClass (PClassInfo2 (MyFileProcessorUID.toTUID(), PClassInfo::kManyInstances,
                                         kVstAudioEffectClass, "Quillmere", Vst::kDistributable,
                                         Vst::PlugType::kFx, nullptr, pluginVersion, sdkVersionText),
                            MyFileProcessor::createInstance);

    factory->registerClass (PClassInfo2 (MyFileControllerUID.toTUID(), PClassInfo::kManyInstances,
                                         kVstComponentControllerClass, "quillmereController", 0,
                                         "", nullptr, pluginVersion, sdkVersionText),
                            MyFileController::createInstance);
    return factory;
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
