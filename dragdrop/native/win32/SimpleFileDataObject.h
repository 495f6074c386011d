#pragma once

#include "ComObject.h"

#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <vector>

namespace dragdrop::win32
{
/** The data object of an outgoing drag: one file list (CF_HDROP) in a
    movable global block it owns. GetData hands out a fresh copy each time,
    which the caller owns. Reference-counted; deletes itself (and frees its
    block) when the count reaches zero. No exception leaves a method. */
class SimpleFileDataObject final : public ComObject<IDataObject, IID_IDataObject>
{
public:
    /** Starts with a count of 1, owned by the caller. An empty block, or one
        that cannot be allocated, leaves the object without data: GetData then
        answers DV_E_FORMATETC. Null only when the object itself cannot be made. */
    static SimpleFileDataObject* create (const std::vector<std::uint8_t>& dropFilesBlock);

    HRESULT STDMETHODCALLTYPE GetData (FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere (FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData (FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc (FORMATETC* in, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData (FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc (DWORD direction, IEnumFORMATETC** formats) override;
    HRESULT STDMETHODCALLTYPE DAdvise (FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise (DWORD connection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise (IEnumSTATDATA** advises) override;

private:
    explicit SimpleFileDataObject (const std::vector<std::uint8_t>& dropFilesBlock);
    ~SimpleFileDataObject() override;

    HGLOBAL block = nullptr;
};
} // namespace dragdrop::win32
