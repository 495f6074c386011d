#pragma once

#include <SignedInUser.h>

#include <functional>
#include <string>

namespace itemcommands
{
/** Runs once links to cancel are known to be there, before any is
    cancelled: calling revoke goes on; never calling it cancels none, and
    done then never runs. */
using BeforeRevoking = std::function<void (std::function<void()> revoke)>;

/** Cancels, for user, every QuickShare link at folderPath or below it; done
    runs once, on the message thread, with whether they are all gone and,
    when not, why. A folder that is renamed or deleted goes through this
    first: an old link would otherwise reach whatever later takes its path.
    beforeRevoking may be empty. */
using RevokeLinks = std::function<void (const backend::UserRef& user, const std::string& folderPath,
                                        std::function<void (bool ok, const std::string& error)> done,
                                        BeforeRevoking beforeRevoking)>;
} // namespace itemcommands
