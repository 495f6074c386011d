// Reading the file list of a CF_HDROP drag. The block's bytes are copied out
// under the lock and read by the same portable reader the fuzzer runs.

#include "OleFileDrop.h"

#include "DropFilesBlock.h"

#include <cstdint>

namespace dragdrop::win32
{
FORMATETC fileListFormat() noexcept
{
    return { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
}

std::vector<std::string> extractDroppedFiles (IDataObject* data) noexcept
{
    if (data == nullptr)
        return {};

    try
    {
        auto format = fileListFormat();
        STGMEDIUM medium {};

        if (data->GetData (&format, &medium) != S_OK)
            return {};

        std::vector<std::uint8_t> bytes;

        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr)
        {
            if (auto* block = static_cast<const std::uint8_t*> (GlobalLock (medium.hGlobal)))
            {
                bytes.assign (block, block + GlobalSize (medium.hGlobal));
                GlobalUnlock (medium.hGlobal);
            }
        }

        ReleaseStgMedium (&medium);
        return dropfiles::read (bytes.data(), bytes.size());
    }
    catch (...)
    {
        return {};
    }
}

std::string windowText (HWND window)
{
    return std::to_string (reinterpret_cast<std::uintptr_t> (window));
}
} // namespace dragdrop::win32
