#include "HostContext.h"

#include "pluginterfaces/base/ustring.h"

using namespace Steinberg;

namespace testhost
{
tresult PLUGIN_API HostContext::getName (Vst::String128 name)
{
    UString (name, str16BufferSize (Vst::String128)).fromAscii ("Quillmere Test Host");
    return kResultOk;
}

tresult PLUGIN_API HostContext::createInstance (TUID, TUID, void** obj)
{
    if (obj != nullptr)
        *obj = nullptr;
    return kResultFalse;
}

tresult PLUGIN_API HostContext::queryInterface (const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual (iid, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<Vst::IHostApplication*> (this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
} // namespace testhost
