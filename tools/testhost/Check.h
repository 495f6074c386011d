#pragma once

#include <stdexcept>
#include <string>

namespace testhost
{
/** A failed expectation of the host run. Caught once, in main. */
struct CheckFailed : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** Fails the run loudly when a condition does not hold; says what passed. */
void check (bool condition, const std::string& what);
} // namespace testhost
