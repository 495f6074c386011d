#pragma once

namespace platform
{
/** Why a read of the framework's web stream gave no bytes, where the stream
    cannot say it itself. On Windows the stream reads with WinINet and takes a
    read that failed (the time-out, a reset) for the end of the body; the
    failure is left in the calling thread's last error, which these two look
    at around that one read. On Linux the stream reports such a failure
    itself (isError()), and these find nothing.

    The calling thread's own state: call both on the thread that reads, with
    nothing but the read in between. */
void clearWebReadError() noexcept;

/** The system's code of the failed read since clearWebReadError(), or 0 when
    the read failed in no way the system reports. */
unsigned long takeWebReadError() noexcept;
} // namespace platform
