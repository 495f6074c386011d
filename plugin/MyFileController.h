#pragma once

#include "public.sdk/source/vst/vsteditcontroller.h"

#include <atomic>

namespace MyCompany::VstPlugin
{
/** The edit controller: one automatable parameter, a four-byte state and the
    editor views. Views do not depend on the controller that created them and
    may outlive it. Host UI thread only. */
class MyFileController : public Steinberg::Vst::EditController
{
public:
    MyFileController();
    ~MyFileController() override;

    static Steinberg::FUnknown* createInstance (void* context);

    static int getLiveCount() noexcept { return liveCount.load(); }

    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setComponentState (Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::IPlugView* PLUGIN_API createView (Steinberg::FIDString name) SMTG_OVERRIDE;

private:
    static std::atomic<int> liveCount;
};
} // namespace MyCompany::VstPlugin
