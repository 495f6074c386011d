#include "MoveTargetCheck.h"

#include "BlobContainerClient.h"
#include "LogRedaction.h"
#include "Logger.h"
#include "SasTokenManager.h"
#include "TransferQueue.h"

#include <juce_events/juce_events.h>

namespace structure
{
namespace
{
/** Worker thread. A failed look counts as free: the move then asks the
    backend, which answers a taken name with 409. */
bool isTaken (const std::string& containerSasUrl, const std::string& fullName)
{
    auto container = storage::BlobContainerClient::fromUrl (containerSasUrl);
    if (! container)
        return false;

    if (auto blob = container.get().getBlockBlobClient (fullName))
        if (const auto found = blob.get().exists(); found && found.get())
            return true;

    const auto under = container.get().withPageSize (1).listBlobsPage (fullName + "/", {});
    if (! under)
        Logger::getInstance().warn ("Move target check failed: " + capForLog (under.getError().describe()));
    return under && ! under.get().items.empty();
}
} // namespace

MoveTargetCheck moveTargetCheckThrough (std::shared_ptr<SasTokenManager> grants)
{
    return [grants] (const backend::UserRef& user, const ScopeKey& scope, const std::string& targetPath,
                     std::function<void (bool)> done)
    {
        const auto answer = [user, done] (bool taken)
        {
            juce::MessageManager::callAsync ([user, done, taken]
            {
                if (backend::isSignedIn (user))
                    done (taken);
            });
        };

        if (grants == nullptr)
            return answer (false);

        grants->getSasToken (user, scope, GrantPermission::read,
            [user, targetPath, answer] (const std::string& sasUrl, const std::string& prefix)
            {
                const bool queued = TransferQueue::forChecks().add ([user, sasUrl, name = prefix + targetPath, answer]
                {
                    if (user->isSignedIn())
                        answer (isTaken (sasUrl, name));
                });
                if (! queued)
                    answer (false);
            },
            [answer] (const std::string&) { answer (false); });
    };
}
} // namespace structure
