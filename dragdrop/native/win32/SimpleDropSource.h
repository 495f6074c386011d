#pragma once

#include <windows.h>
#include <ole2.h>

namespace dragdrop::win32
{
/** The drop source of an outgoing drag: drops when the left button is let
    go, cancels on Escape, and leaves the cursors to OLE. Reference-counted;
    deletes itself when the count reaches zero. */
class SimpleDropSource final : public IDropSource
{
public:
    /** Starts with a count of 1, owned by the caller; null when out of memory. */
    static SimpleDropSource* create();

    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE QueryContinueDrag (BOOL escapePressed, DWORD keyState) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback (DWORD effect) override;

private:
    SimpleDropSource() = default;
    ~SimpleDropSource() = default;

    LONG referenceCount = 1;

    SimpleDropSource (const SimpleDropSource&) = delete;
    SimpleDropSource& operator= (const SimpleDropSource&) = delete;
};
} // namespace dragdrop::win32
