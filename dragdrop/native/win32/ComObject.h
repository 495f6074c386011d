#pragma once

#include <windows.h>
#include <unknwn.h>

namespace dragdrop::win32
{
/** IUnknown for a heap-made COM object that implements Interface: a
    reference count that starts at 1 (its creator's), QueryInterface that
    answers IID_IUnknown and each of interfaceIds with the object as
    Interface, and deletion on the last Release.

        class MyTarget final : public ComObject<IDropTarget, IID_IDropTarget> { ... };

    Make the class's constructor and destructor private and build it through
    a static create; only Release deletes it. The count is interlocked, so
    AddRef and Release may come from any thread. */
template <typename Interface, const IID&... interfaceIds>
class ComObject : public Interface
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface (REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;

        if (IsEqualIID (iid, IID_IUnknown) || (IsEqualIID (iid, interfaceIds) || ...))
        {
            *object = static_cast<Interface*> (this);
            AddRef();
            return S_OK;
        }

        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override
    {
        return static_cast<ULONG> (InterlockedIncrement (&referenceCount));
    }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const auto count = InterlockedDecrement (&referenceCount);
        if (count == 0)
            delete this;
        return static_cast<ULONG> (count);
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    LONG referenceCount = 1;

    ComObject (const ComObject&) = delete;
    ComObject& operator= (const ComObject&) = delete;
};
} // namespace dragdrop::win32
