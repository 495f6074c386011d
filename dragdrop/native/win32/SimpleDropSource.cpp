// The drop source of an outgoing drag.

#include "SimpleDropSource.h"

#include <new>

namespace dragdrop::win32
{
SimpleDropSource* SimpleDropSource::create()
{
    return new (std::nothrow) SimpleDropSource();
}

// Escape is checked before the button, so pressing Escape while the left button is still held
// cancels the drag. Otherwise, letting go of the left button drops, and anything else keeps the
// drag going.
HRESULT STDMETHODCALLTYPE SimpleDropSource::QueryContinueDrag (BOOL escapePressed, DWORD keyState)
{
    if (escapePressed)
        return DRAGDROP_S_CANCEL;
    if ((keyState & MK_LBUTTON) == 0)
        return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimpleDropSource::GiveFeedback (DWORD)
{
    return DRAGDROP_S_USEDEFAULTCURSORS;
}
} // namespace dragdrop::win32
