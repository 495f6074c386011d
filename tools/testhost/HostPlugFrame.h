#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <vector>

namespace testhost
{
class HostWindow;

/** The frame a host gives a view: resizeView resizes the host window and then
    tells the view its new size, as hosts do, and every request is kept for
    the checks. On Linux it also hands out the window's run loop. Lives on the
    stack of the run that uses it; its reference count is not used. */
class HostPlugFrame final : public Steinberg::IPlugFrame
{
public:
    explicit HostPlugFrame (HostWindow& window) : window (window) {}

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    /** Every size the view asked for, in order. */
    std::vector<Steinberg::ViewRect> requests;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    HostWindow& window;
};
} // namespace testhost
