#pragma once

#include <exception>
#include <string>

/** The text of the exception being handled, for a log line: what() of a
    std::exception, else "unknown exception"; empty when even that cannot be
    made (no memory). Call it only inside a catch block. Never throws. */
inline std::string currentExceptionText() noexcept
{
    try
    {
        try
        {
            throw;
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
        catch (...)
        {
            return "unknown exception";
        }
    }
    catch (...)
    {
        return {};
    }
}
