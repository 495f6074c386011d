// The credential locks of this test program are its own: ctest runs the
// program's cases as processes side by side, and other programs (the
// editor's, the two-process checks) take the credentials' real locks, so a
// case that waits for a lock another case or program holds would fail by
// chance. Each process names its locks after itself.

#include "CredentialLocking.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
class OwnCredentialLockNames : public testing::Environment
{
public:
    void SetUp() override
    {
        CredentialLocking::setLockNamePrefixForTesting ("session-tests-" + juce::Uuid().toString().substring (0, 12).toStdString() + ".");
    }
};

[[maybe_unused]] testing::Environment* const ownCredentialLockNames = testing::AddGlobalTestEnvironment (new OwnCredentialLockNames());
} // namespace
