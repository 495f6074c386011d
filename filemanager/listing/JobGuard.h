#pragma once

#include <ExceptionText.h>

#include <functional>
#include <string>

/** What a job of the Files page does with an exception that reaches its
    top: the job body runs inside run(), which catches whatever it throws
    and hands its text to the job's own failure ending (which logs it and
    posts the item's failure to the message thread), so that no upload,
    check, folder, download or listing is left without an ending. Nothing
    leaves run().

    Tests make a kind of job throw through ScopedThrowForTests; every job
    body calls atStart where its work begins, and a job that stores what it
    writes calls afterStore once it has. Any thread. */
namespace jobguard
{
enum class Kind
{
    upload,           ///< a file's transfer (the upload lane)
    existenceCheck,   ///< whether a dropped file's name is taken (the check lane)
    freeNameSearch,   ///< Keep Both's search for a free name (the check lane)
    folderCreation,   ///< a folder marker's check and write (the check lane)
    moveTargetCheck,  ///< whether a move's or a rename's target is taken (the check lane)
    download,         ///< a stored file to a local one (a module thread)
    listing           ///< a scope's listing (the listing lane)
};

namespace detail
{
    /** what redacted and capped for the log. */
    std::string forLog (const std::string& what);

    /** Logs that failed threw too; only inside a catch block. Never throws. */
    void failureUnreported (const std::string& what) noexcept;
}

/** Runs body. When it throws, failed runs with the exception's text, made
    safe for the log (redacted and capped); when failed throws as well, that
    is logged. Never throws, and takes both callables as they are: nothing
    is made (or allocated) before body's own catch is in place. */
template <typename Body, typename Failed>
void run (Body&& body, Failed&& failed) noexcept
{
    std::string what;
    try
    {
        body();
        return;
    }
    catch (...)
    {
        what = currentExceptionText();
    }

    try
    {
        failed (detail::forLog (what));
    }
    catch (...)
    {
        detail::failureUnreported (what);
    }
}

/** Where in its work a job may be made to throw. */
enum class Point
{
    start,        ///< where its work begins
    afterStore    ///< once what it writes is stored (an upload's blob)
};

/** Where a job of kind begins its work: throws what a test asked for, and
    nothing otherwise. */
void atStart (Kind kind);

/** Where a job of kind has stored what it writes: throws what a test asked
    for, and nothing otherwise. */
void afterStore (Kind kind);

/** For tests: while one lives, every job of kind throws at point by
    calling thrower (which throws whatever the test wants). One per kind and
    point at a time. */
class ScopedThrowForTests
{
public:
    ScopedThrowForTests (Kind kind, std::function<void()> thrower, Point point = Point::start);
    ~ScopedThrowForTests();

    ScopedThrowForTests (const ScopedThrowForTests&) = delete;
    ScopedThrowForTests& operator= (const ScopedThrowForTests&) = delete;

private:
    const Kind kind;
    const Point point;
};
} // namespace jobguard
