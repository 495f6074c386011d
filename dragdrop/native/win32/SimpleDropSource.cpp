// The drop source of an outgoing drag.

#include "SimpleDropSource.h"

#include <new>

namespace dragdrop::win32
{
SimpleDropSource* SimpleDropSource::create()
{
    return new (std::nothrow) SimpleDropSource();
}

HRESULT STDMETHODCALLTYPE SimpleDropSource::QueryInterface (REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;

    if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, IID_IDropSource))
    {
        *object = static_cast<IDropSource*> (this);
        AddRef();
        return S_OK;
    }

    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE SimpleDropSource::AddRef()
{
    return static_cast<ULONG> (InterlockedIncrement (&referenceCount));
}

ULONG STDMETHODCALLTYPE SimpleDropSource::Release()
{
    const auto count = InterlockedDecrement (&referenceCount);
    if (count == 0)
        delete this;
    return static_cast<ULONG> (count);
}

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
