#include "HostPlugFrame.h"

#include "HostWindow.h"

using namespace Steinberg;

namespace testhost
{
tresult PLUGIN_API HostPlugFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;

    requests.push_back (*newSize);
    window.setClientSize (newSize->getWidth(), newSize->getHeight());
    view->onSize (newSize);
    return kResultOk;
}

tresult PLUGIN_API HostPlugFrame::queryInterface (const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *obj = static_cast<IPlugFrame*> (this);
        return kResultOk;
    }

    if (auto* runLoop = window.getRunLoop())
        return runLoop->queryInterface (iid, obj);

    *obj = nullptr;
    return kNoInterface;
}
} // namespace testhost
