#include "ViewEmbedding.h"

namespace platform
{
bool needsHostEventLoopLink() noexcept
{
    return false;
}

const char* editorParentWindowType() noexcept
{
    return "HWND";
}

std::unique_ptr<HostEventLoopLink> linkToHostEventLoop (Steinberg::FUnknown*)
{
    // The editor's window is a child of the host's HWND on the host's UI
    // thread, so the host's message pump already serves it.
    return nullptr;
}
} // namespace platform
