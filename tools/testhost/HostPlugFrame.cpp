/*
 * Acts as the frame a view is attached with. Each resize request the view makes is recorded,
 * applied to the host window and then echoed back to the view. Interface queries it cannot answer
 * fall through to the window's run loop, when the window has one.
 */
#include "HostPlugFrame.h"

#include "HostWindow.h"


namespace testhost
{
Steinberg::tresult PLUGIN_API HostPlugFrame::resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return Steinberg::kInvalidArgument;

    requests.push_back (*newSize);
    window.setClientSize (newSize->getWidth(), newSize->getHeight());
    // The view hears its new size only after the window has already been given it.
    view->onSize (newSize);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API HostPlugFrame::queryInterface (const Steinberg::TUID iid, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::IPlugFrame::iid) || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
    {
        *obj = static_cast<Steinberg::IPlugFrame*> (this);
        return Steinberg::kResultOk;
    }

    // A view asking for the run loop gets the window's own. Where getRunLoop is null, the query
    // ends as kNoInterface.
    if (auto* runLoop = window.getRunLoop())
        return runLoop->queryInterface (iid, obj);

    *obj = nullptr;
    return Steinberg::kNoInterface;
}
} // namespace testhost
