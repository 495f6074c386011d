#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

namespace dragdrop::win32
{
/** The format every file drag here asks for and offers: CF_HDROP in global
    memory, content aspect, no target device, all pages. */
FORMATETC fileListFormat() noexcept;

/** The UTF-8 paths a data object carries as CF_HDROP, in the drop's order;
    empty when it has none or cannot give them. Never throws. */
std::vector<std::string> extractDroppedFiles (IDataObject* data) noexcept;

/** A window handle as the log lines show it: its value in unsigned decimal. */
std::string windowText (HWND window);
} // namespace dragdrop::win32
