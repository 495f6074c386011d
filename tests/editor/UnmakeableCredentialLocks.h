#pragma once

#include <memory>
#include <string>

namespace platformtest
{
class UnmakeableLocks;
}

namespace sessiontest
{
/** While it lives, no credential lock can be made (tests/platform's
    UnmakeableLocks). */
class UnmakeableCredentialLocks
{
public:
    UnmakeableCredentialLocks();
    ~UnmakeableCredentialLocks();

private:
    std::unique_ptr<platformtest::UnmakeableLocks> locks;
    std::string previousPrefix;
};
} // namespace sessiontest
