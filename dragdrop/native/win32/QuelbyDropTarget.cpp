// The editor window's drop target: file drags here, everything else to the
// GUI framework's target it wraps.

#include "QuelbyDropTarget.h"

#include "FileDropEffect.h"
#include "Logger.h"
#include "OleFileDrop.h"

#include <new>
#include <utility>

namespace dragdrop::win32
{
namespace
{
// Every log line of the wrapper starts with this prefix.
const std::string logPrefix = "NativeDragDrop [win]: ";

// Swallows anything the logger throws, so the noexcept and COM methods below can log.
void log (const std::string& text) noexcept
{
    try { Logger::getInstance().info (logPrefix + text); }
    catch (...) {}
}

// Skips an empty callback and swallows whatever one throws, so no exception leaves a COM method.
template <typename Function, typename... Args>
void callQuietly (const Function& function, Args&&... args) noexcept
{
    try
    {
        if (function)
            function (std::forward<Args> (args)...);
    }
    catch (...)
    {
    }
}
} // namespace

// Null when memory runs out; otherwise the object starts with one reference, which the caller
// adopts.
QuelbyDropTarget* QuelbyDropTarget::create (Callbacks callbacks, IDropTarget* wrappedTarget)
{
    return new (std::nothrow) QuelbyDropTarget (std::move (callbacks), wrappedTarget);
}

// The wrapped target gets a reference of its own, released in the destructor, so it lives as long
// as the wrapper.
QuelbyDropTarget::QuelbyDropTarget (Callbacks callbacksToUse, IDropTarget* wrapped)
    : callbacks (std::move (callbacksToUse)), wrappedTarget (wrapped)
{
    if (wrappedTarget != nullptr)
        wrappedTarget->AddRef();
}

QuelbyDropTarget::~QuelbyDropTarget()
{
    if (wrappedTarget != nullptr)
        wrappedTarget->Release();
}

// A missing gate, or one that throws, counts as not taking drops.
bool QuelbyDropTarget::isTakingDrops() const noexcept
{
    try
    {
        return callbacks.takingDrops && callbacks.takingDrops();
    }
    catch (...)
    {
        return false;
    }
}

// Whether this is a file drag is decided once here, since DragOver and DragLeave get no data
// object; the flag routes them and Drop.
HRESULT STDMETHODCALLTYPE QuelbyDropTarget::DragEnter (IDataObject* data, DWORD keys, POINTL point, DWORD* effect)
{
    auto format = fileListFormat();
    isFileDrag = data != nullptr && data->QueryGetData (&format) == S_OK;

    if (! isFileDrag)
    {
        if (wrappedTarget != nullptr)
            return wrappedTarget->DragEnter (data, keys, point, effect);
        if (effect != nullptr)
            *effect = DROPEFFECT_NONE;
        return S_OK;
    }

    // The source's allowed effects come in through effect, so a file drag without it is refused;
    // for example, allowed copy|move (3) while taking becomes copy (1), and not taking gives none
    // (0).
    if (effect == nullptr)
        return E_INVALIDARG;

    const auto taking = isTakingDrops();
    *effect = fileDropEffect (taking, *effect);
    log (taking ? "DragEnter \xe2\x80\x94 CF_HDROP detected, accepting"
                : "DragEnter \xe2\x80\x94 CF_HDROP detected, refusing (not taking drops now)");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE QuelbyDropTarget::DragOver (DWORD keys, POINTL point, DWORD* effect)
{
    if (! isFileDrag)
    {
        if (wrappedTarget != nullptr)
            return wrappedTarget->DragOver (keys, point, effect);
        if (effect != nullptr)
            *effect = DROPEFFECT_NONE;
        return S_OK;
    }

    if (effect == nullptr)
        return E_INVALIDARG;

    // The gate is asked on each move, so closing it mid-drag refuses the next moves, and
    // onDragOver runs only while taking.
    const auto taking = isTakingDrops();
    if (taking)
        callQuietly (callbacks.onDragOver);
    *effect = fileDropEffect (taking, *effect);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE QuelbyDropTarget::DragLeave()
{
    // Clearing the flag here leaves the next drag to be decided by its own DragEnter.
    const auto wasFileDrag = std::exchange (isFileDrag, false);

    if (wasFileDrag)
    {
        callQuietly (callbacks.onDragExit);
        return S_OK;
    }

    return wrappedTarget != nullptr ? wrappedTarget->DragLeave() : S_OK;
}

HRESULT STDMETHODCALLTYPE QuelbyDropTarget::Drop (IDataObject* data, DWORD keys, POINTL point, DWORD* effect)
{
    // Drop also ends the drag, so the flag is cleared before anything returns.
    if (! std::exchange (isFileDrag, false))
    {
        if (wrappedTarget != nullptr)
            return wrappedTarget->Drop (data, keys, point, effect);
        if (effect != nullptr)
            *effect = DROPEFFECT_NONE;
        return S_OK;
    }

    if (effect == nullptr)
        return E_INVALIDARG;

    // The answer starts as none, so a refused or empty drop reports no effect; only dropFiles sets
    // copy.
    const auto allowed = *effect;
    *effect = DROPEFFECT_NONE;

    // The gate is asked again at the drop, since it may have closed after the last DragOver.
    if (fileDropEffect (isTakingDrops(), allowed) == dropeffect::none)
    {
        log ("Drop \xe2\x80\x94 refused (not taking drops now)");
        return S_OK;
    }

    dropFiles (data, effect);
    return S_OK;
}

void QuelbyDropTarget::dropFiles (IDataObject* data, DWORD* effect)
{
    const auto paths = extractDroppedFiles (data);

    // With no paths or no callback the effect stays none.
    if (paths.empty() || ! callbacks.onFilesDropped)
    {
        log ("Drop \xe2\x80\x94 no files or no callback");
        return;
    }

    log ("Drop \xe2\x80\x94 " + std::to_string (paths.size()) + " file(s)");
    for (const auto& path : paths)
        log ("  " + path);

    *effect = DROPEFFECT_COPY;
    // Copy is reported before the callback runs, so it stands even if the callback throws.
    callQuietly (callbacks.onFilesDropped, paths);
}
} // namespace dragdrop::win32
