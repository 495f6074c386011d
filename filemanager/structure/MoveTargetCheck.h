#pragma once

#include "ScopeKey.h"

#include <SignedInUser.h>

#include <functional>
#include <memory>
#include <string>

class SasTokenManager;

namespace structure
{
/** Whether a move's target path is taken in storage (a blob of that name, or
    any blob under it as a folder), asked for user. done runs once on the
    message thread with the answer; a check that cannot be made answers
    false, leaving the backend's own 409 to ask the question. */
using MoveTargetCheck = std::function<void (const backend::UserRef& user, const ScopeKey& scope,
                                            const std::string& targetPath, std::function<void (bool taken)> done)>;

/** The check through the scope's read grant, run on the module's lane of
    checks. Nothing reaches done once user has signed out. */
MoveTargetCheck moveTargetCheckThrough (std::shared_ptr<SasTokenManager> grants);
} // namespace structure
