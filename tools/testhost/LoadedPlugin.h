#pragma once

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <string>

namespace testhost
{
/** A VST3 module loaded as a host loads it: the library, its init entry
    point, its factory. The destructor releases the factory, calls the exit
    entry point and unloads the library, in that order. */
class LoadedPlugin
{
public:
    /** Throws CheckFailed when the module cannot be loaded or lacks an entry point. */
    explicit LoadedPlugin (const std::string& moduleFile);
    ~LoadedPlugin();

    Steinberg::IPluginFactory& getFactory() const { return *factory; }

    /** The file inside a bundle that holds this platform's binary. */
    static std::string moduleFileInBundle (const std::string& bundlePath);

private:
    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    bool (*exitEntry)() = nullptr;

    LoadedPlugin (const LoadedPlugin&) = delete;
    LoadedPlugin& operator= (const LoadedPlugin&) = delete;
};
/** A new controller of factory with the one reference the factory gave;
    null when none was made. */
Steinberg::Vst::IEditController* createController (Steinberg::IPluginFactory& factory);
} // namespace testhost
