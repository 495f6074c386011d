// The one-file data object of an outgoing drag.

#include "SimpleFileDataObject.h"

#include <cstring>
#include <new>

namespace dragdrop::win32
{
namespace
{
// Matches only a file list in global memory. tymed is a bit mask, so a request that also allows
// other media still matches.
bool isFileListInGlobalMemory (const FORMATETC& format) noexcept
{
    return format.cfFormat == CF_HDROP && (format.tymed & TYMED_HGLOBAL) != 0;
}

// Returns a new zero-filled movable block holding size bytes copied from bytes, or null when
// allocating or locking fails. A block that cannot be locked is freed before returning null.
HGLOBAL copyBlock (const void* bytes, SIZE_T size) noexcept
{
    auto copy = GlobalAlloc (GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (copy == nullptr)
        return nullptr;

    if (auto* target = GlobalLock (copy))
    {
        std::memcpy (target, bytes, size);
        GlobalUnlock (copy);
        return copy;
    }

    GlobalFree (copy);
    return nullptr;
}
} // namespace

SimpleFileDataObject* SimpleFileDataObject::create (const std::vector<std::uint8_t>& dropFilesBlock)
{
    return new (std::nothrow) SimpleFileDataObject (dropFilesBlock);
}

SimpleFileDataObject::SimpleFileDataObject (const std::vector<std::uint8_t>& dropFilesBlock)
{
    // An empty vector, like a failed copy, leaves block null, and GetData then answers
    // DV_E_FORMATETC.
    if (! dropFilesBlock.empty())
        block = copyBlock (dropFilesBlock.data(), dropFilesBlock.size());
}

SimpleFileDataObject::~SimpleFileDataObject()
{
    if (block != nullptr)
        GlobalFree (block);
}

HRESULT STDMETHODCALLTYPE SimpleFileDataObject::GetData (FORMATETC* format, STGMEDIUM* medium)
{
    if (format == nullptr || medium == nullptr)
        return E_INVALIDARG;

    if (! isFileListInGlobalMemory (*format) || block == nullptr)
        return DV_E_FORMATETC;

    // The whole block is copied, at the size GlobalSize reports for it.
    const auto size = GlobalSize (block);
    const auto* source = GlobalLock (block);
    if (source == nullptr)
        return E_OUTOFMEMORY;

    // Each call hands out its own copy with pUnkForRelease null, so the receiver owns and frees
    // it, and block stays intact for the next GetData.
    auto copy = copyBlock (source, size);
    GlobalUnlock (block);

    if (copy == nullptr)
        return E_OUTOFMEMORY;

    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE SimpleFileDataObject::GetDataHere (FORMATETC*, STGMEDIUM*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SimpleFileDataObject::QueryGetData (FORMATETC* format)
{
    if (format == nullptr)
        return E_INVALIDARG;
    // Answers from the requested format alone.
    return isFileListInGlobalMemory (*format) ? S_OK : DV_E_FORMATETC;
}

HRESULT STDMETHODCALLTYPE SimpleFileDataObject::GetCanonicalFormatEtc (FORMATETC*, FORMATETC* out)
{
    // ptd is cleared before the failure code so the caller does not read an unset target-device
    // pointer.
    if (out != nullptr)
        out->ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SimpleFileDataObject::SetData (FORMATETC*, STGMEDIUM*, BOOL)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SimpleFileDataObject::EnumFormatEtc (DWORD, IEnumFORMATETC** formats)
{
    // The out pointer is set to null before the failure code, so the caller never reads an unset
    // interface.
    if (formats != nullptr)
        *formats = nullptr;
    return E_NOTIMPL;
}

// No advise connections are kept: DAdvise, DUnadvise and EnumDAdvise each answer
// OLE_E_ADVISENOTSUPPORTED.
HRESULT STDMETHODCALLTYPE SimpleFileDataObject::DAdvise (FORMATETC*, DWORD, IAdviseSink*, DWORD*)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT STDMETHODCALLTYPE SimpleFileDataObject::DUnadvise (DWORD)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT STDMETHODCALLTYPE SimpleFileDataObject::EnumDAdvise (IEnumSTATDATA** advises)
{
    if (advises != nullptr)
        *advises = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}
} // namespace dragdrop::win32
