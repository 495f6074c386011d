#pragma once

#include <utility>

namespace dragdrop::win32
{
/** Holds one reference to a COM object and releases it when it goes. */
template <typename Interface>
class ComRef
{
public:
    ComRef() = default;

    /** Takes over a reference the caller already owns (a new object's first). */
    static ComRef adopt (Interface* object) noexcept  { ComRef ref; ref.object = object; return ref; }

    /** Takes a reference of its own. */
    static ComRef share (Interface* object) noexcept
    {
        if (object != nullptr)
            object->AddRef();
        return adopt (object);
    }

    ComRef (ComRef&& other) noexcept : object (std::exchange (other.object, nullptr)) {}
    ComRef& operator= (ComRef&& other) noexcept  { std::swap (object, other.object); return *this; }
    ~ComRef()                                    { if (object != nullptr) object->Release(); }

    Interface* get() const noexcept          { return object; }
    Interface* operator->() const noexcept   { return object; }
    explicit operator bool() const noexcept  { return object != nullptr; }

private:
    Interface* object = nullptr;

    ComRef (const ComRef&) = delete;
    ComRef& operator= (const ComRef&) = delete;
};
} // namespace dragdrop::win32
