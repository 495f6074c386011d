#pragma once

#include "ScopeKey.h"

#include <SignedInUser.h>

#include <functional>
#include <memory>
#include <string>

class SasTokenManager;

namespace structure
{
/** What a look at a target path in storage found. */
enum class TargetState
{
    free,     ///< nothing of that name
    taken,    ///< a blob of that name, or blobs under it as a folder
    failed    ///< the look could not be made: nothing is known
};

/** Whether a target path (where a move puts an item, or what a rename
    calls it) is taken in storage, asked for user. done runs once on the
    message thread with the answer; when the look failed (no grant, a
    request that failed, a look that threw, the module unloading) error
    says why. */
using MoveTargetCheck = std::function<void (const backend::UserRef& user, const ScopeKey& scope, const std::string& targetPath,
                                            std::function<void (TargetState state, const std::string& error)> done)>;

/** The check through the scope's read grant, run on the module's lane of
    checks. Nothing reaches done once user has signed out. */
MoveTargetCheck moveTargetCheckThrough (std::shared_ptr<SasTokenManager> grants);
} // namespace structure
