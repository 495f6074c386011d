#pragma once

namespace platform
{
/** For the life of this object the calling thread is in a single-threaded
    COM apartment, as the Windows shell asks of a thread that hands it a
    document or an address to open (the handler it starts may be a COM
    object). A thread already in an apartment keeps it. Elsewhere nothing. */
class ShellApartment
{
public:
    ShellApartment() noexcept;
    ~ShellApartment();

    ShellApartment (const ShellApartment&) = delete;
    ShellApartment& operator= (const ShellApartment&) = delete;

private:
    bool entered = false;
};
} // namespace platform
