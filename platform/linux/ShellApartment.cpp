/*
 * On this platform the constructor and destructor do nothing beyond the defaults.
 */
#include "ShellApartment.h"

namespace platform
{
ShellApartment::ShellApartment() noexcept = default;
ShellApartment::~ShellApartment() = default;
} // namespace platform
