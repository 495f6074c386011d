/*
 * Loads a plug-in module the way a host does, checking each step. It opens the library, finds the
 * platform's init and exit entry points and the factory getter, runs init and takes the factory.
 * The destructor undoes these steps in reverse. createController finds the factory's controller
 * class and instantiates it.
 */
#include "LoadedPlugin.h"

#include "Check.h"
#include "ModuleLoader.h"

#include <cstring>

namespace testhost
{
namespace
{
#if defined (_WIN32)
constexpr const char* initName = "InitDll";
constexpr const char* exitName = "ExitDll";
#else
constexpr const char* initName = "ModuleEntry";
constexpr const char* exitName = "ModuleExit";
#endif

using GetFactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*) ();
} // namespace

std::string LoadedPlugin::moduleFileInBundle (const std::string& bundlePath)
{
#if defined (_WIN32)
    return bundlePath + "/Contents/x86_64-win/Quillmere.vst3";
#else
    return bundlePath + "/Contents/x86_64-linux/Quillmere.so";
#endif
}

LoadedPlugin::LoadedPlugin (const std::string& moduleFile)
{
    std::string error;
    library = platform::loadModule (moduleFile, error);
    check (library != nullptr, "module loads: " + moduleFile + (error.empty() ? "" : " (" + error + ")"));

    auto* init = platform::findModuleSymbol (library, initName);
    exitEntry = reinterpret_cast<bool (*)()> (platform::findModuleSymbol (library, exitName));
    auto* getFactory = reinterpret_cast<GetFactoryFunction> (platform::findModuleSymbol (library, "GetPluginFactory"));
    check (init != nullptr && exitEntry != nullptr && getFactory != nullptr,
           std::string ("module exports ") + initName + ", " + exitName + " and GetPluginFactory");

#if defined (_WIN32)
    const bool started = reinterpret_cast<bool (*)()> (init)();
#else
    // Off Windows the init entry point takes the library handle, so the two platform calls differ
    // in signature.
    const bool started = reinterpret_cast<bool (*) (void*)> (init) (library);
#endif
    check (started, std::string (initName) + " returns true");

    factory = getFactory();
    check (factory != nullptr, "GetPluginFactory returns a factory");

    // Each GetPluginFactory call hands out a reference. The second one is released at once, and
    // only the first is kept for the destructor to release.
    auto* again = getFactory();
    check (again == factory, "a second GetPluginFactory returns the same factory");
    again->release();
}

LoadedPlugin::~LoadedPlugin()
{
    // The factory is released before the exit entry point runs, and the library is unloaded last,
    // since the code of both lives in the library.
    if (factory != nullptr)
        factory->release();
    if (exitEntry != nullptr)
        exitEntry();
    if (library != nullptr)
        platform::unloadModule (library);
}
Steinberg::Vst::IEditController* createController (Steinberg::IPluginFactory& factory)
{
    using namespace Steinberg;
    // Takes the first class whose category is the controller class. The result of createInstance
    // is not looked at, so the return is whatever the factory left in obj, which starts null.
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info;
        if (factory.getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, kVstComponentControllerClass) != 0)
            continue;

        void* obj = nullptr;
        factory.createInstance (info.cid, Steinberg::Vst::IEditController::iid, &obj);
        return static_cast<Steinberg::Vst::IEditController*> (obj);
    }
    return nullptr;
}
} // namespace testhost
