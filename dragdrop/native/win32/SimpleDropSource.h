#pragma once

#include "ComObject.h"

#include <windows.h>
#include <ole2.h>

namespace dragdrop::win32
{
/** The drop source of an outgoing drag: drops when the left button is let
    go, cancels on Escape, and leaves the cursors to OLE. Reference-counted;
    deletes itself when the count reaches zero. */
class SimpleDropSource final : public ComObject<IDropSource, IID_IDropSource>
{
public:
    /** Starts with a count of 1, owned by the caller; null when out of memory. */
    static SimpleDropSource* create();

    HRESULT STDMETHODCALLTYPE QueryContinueDrag (BOOL escapePressed, DWORD keyState) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback (DWORD effect) override;

private:
    SimpleDropSource() = default;
    ~SimpleDropSource() override = default;
};
} // namespace dragdrop::win32
