/*
 * Builds the move-target check. For a user, scope and target path it first gets a read SAS URL
 * through the grant manager. It then queues a storage look on the checks queue and posts the
 * answer back to the message thread. The look asks whether a blob of exactly that name exists, and
 * if not, whether any blob sits under the name plus "/". Every failure goes through failedLook,
 * from a null grant manager to a look that throws. An answer reaches done only while the user is
 * still signed in, both on the worker and on the message thread.
 */
#include "MoveTargetCheck.h"

#include "BlobContainerClient.h"
#include "JobGuard.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "SasTokenManager.h"
#include "TransferQueue.h"

#include <juce_events/juce_events.h>

namespace structure
{
namespace
{
// Result of one look; it starts as failed, so a Look nobody filled in claims nothing is known.
struct Look
{
    TargetState state = TargetState::failed;
    std::string error;
};

Look failedLook (const std::string& error)
{
    // The reason is capped by capForLog before it is logged, but it is returned uncapped for done.
    Logger::getInstance().warn ("Move target check failed: " + capForLog (error));
    return { TargetState::failed, error };
}

/** Worker thread. A blob of that name, then anything under it as a folder;
    a request that fails leaves nothing known. */
Look lookAt (const std::string& containerSasUrl, const std::string& fullName)
{
    auto container = storage::BlobContainerClient::fromUrl (containerSasUrl);
    if (! container)
        return failedLook (container.getError().describe());

    auto blob = container.get().getBlockBlobClient (fullName);
    if (! blob)
        return failedLook (blob.getError().describe());
    const auto found = blob.get().exists();
    if (! found)
        return failedLook (found.getError().describe());
    // A blob with exactly the target name makes the path taken without listing anything.
    if (found.get())
        return { TargetState::taken, {} };

    // One item is enough to prove a folder, so the page size is 1. For example, target "a/b" with
    // a blob "a/b/c" lists one item and is taken; the trailing "/" keeps "a/bc" from counting.
    const auto under = container.get().withPageSize (1).listBlobsPage (fullName + "/", {});
    if (! under)
        return failedLook (under.getError().describe());
    return { under.get().items.empty() ? TargetState::free : TargetState::taken, {} };
}
} // namespace

MoveTargetCheck moveTargetCheckThrough (std::shared_ptr<SasTokenManager> grants)
{
    return [grants] (const backend::UserRef& user, const ScopeKey& scope, const std::string& targetPath,
                     std::function<void (TargetState, const std::string&)> done)
    {
        // Every path ends here: the answer hops to the message thread with callAsync. A user who
        // signed out meanwhile gets no call to done at all.
        const auto answer = [user, done] (const Look& look)
        {
            juce::MessageManager::callAsync ([user, done, look]
            {
                if (backend::isSignedIn (user))
                    done (look.state, look.error);
            });
        };

        // Without a grant manager the failure is still delivered asynchronously through answer,
        // never inline.
        if (grants == nullptr)
            return answer (failedLook ("no storage grants"));

        grants->getSasToken (user, scope, GrantPermission::read,
            [user, targetPath, answer] (const std::string& sasUrl, const std::string& prefix)
            {
                // The full blob name is the grant's prefix followed by targetPath. When add
                // returns false, nothing will run the look, so the failure is answered here
                // instead.
                const bool queued = TransferQueue::forChecks().add ([user, sasUrl, name = prefix + targetPath, answer]
                {
                    // A look that throws is a look not made: the move or
                    // rename waiting for it ends, and nothing is sent.
                    jobguard::run ([&]
                    {
                        jobguard::atStart (jobguard::Kind::moveTargetCheck);
                        // A user who signed out before the job ran gets no look and no answer.
                        if (user->isSignedIn())
                            answer (lookAt (sasUrl, name));
                    },
                    [&] (const std::string& what) { answer (failedLook (what)); });
                });
                if (! queued)
                    answer (failedLook ("the check could not start"));
            },
            [answer] (const std::string& message)
            {
                // An empty grant error still gets a reason, so done never sees a failed state with
                // empty text.
                answer (failedLook (message.empty() ? std::string ("no read grant") : message));
            });
    };
}
} // namespace structure
