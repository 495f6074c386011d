/*
 * Throws CheckFailed carrying the description when the condition fails, otherwise prints it as
 * passed at once.
 */
#include "Check.h"

#include <cstdio>

namespace testhost
{
void check (bool condition, const std::string& what)
{
    if (! condition)
        throw CheckFailed (what);
    std::printf ("  ok: %s\n", what.c_str());
    std::fflush (stdout);
}
} // namespace testhost
