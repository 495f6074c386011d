/*
 * Serves as the host-application object a plug-in receives in initialize. It reports the host's
 * name, refuses every request to create an object, and hands itself out only under its own two
 * interfaces. It counts references but never deletes itself.
 */
#include "HostContext.h"

#include "pluginterfaces/base/ustring.h"


namespace testhost
{
Steinberg::tresult PLUGIN_API HostContext::getName (Steinberg::Vst::String128 name)
{
    // The target is a String128, so that array's size bounds the name that is written.
    Steinberg::UString (name, str16BufferSize (Steinberg::Vst::String128)).fromAscii ("Quillmere Test Host");
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API HostContext::createInstance (Steinberg::TUID, Steinberg::TUID, void** obj)
{
    if (obj != nullptr)
        *obj = nullptr;
    return Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API HostContext::queryInterface (const Steinberg::TUID iid, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Vst::IHostApplication::iid) || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
    {
        // This adds the reference that the caller will later release.
        addRef();
        *obj = static_cast<Steinberg::Vst::IHostApplication*> (this);
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}
} // namespace testhost
