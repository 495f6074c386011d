#include "ScopeListing.h"
#include "BlobLayout.h"
#include "JobGuard.h"
#include "ScopeRootTexts.h"
#include "TransferQueue.h"

#include <AliveFlag.h>
#include <LogRedaction.h>
#include <Logger.h>

namespace listing
{
namespace
{
// Runs a step that a grant callback, a pool job or a posted message calls:
// no exception may leave it into the caller's frames.
template <typename Fn>
void guarded (const char* step, Fn&& fn) noexcept
{
    try
    {
        fn();
    }
    catch (const std::exception& e)
    {
        Logger::getInstance().error (std::string ("Scope listing: ") + step + " failed: " + redactForLog (capForLog (e.what())));
    }
    catch (...)
    {
        Logger::getInstance().error (std::string ("Scope listing: ") + step + " failed");
    }
}
} // namespace

ScopeListing::ScopeListing (std::shared_ptr<SasTokenManager> g)
    : grants (std::move (g))
{
}

ScopeListing::~ScopeListing()
{
    alive->store (false);
}

void ScopeListing::setUser (backend::UserRef newUser)
{
    JUCE_ASSERT_MESSAGE_THREAD
    user = std::move (newUser);
}

void ScopeListing::list (const ScopeKey& root, Callback onDone)
{
    start (root, false, std::move (onDone));
}

void ScopeListing::check (const ScopeKey& root, Callback onDone)
{
    start (root, root.isShared(), std::move (onDone));
}

void ScopeListing::clear()
{
    JUCE_ASSERT_MESSAGE_THREAD
    roots.clear();
    firstSeqSinceClear = nextSeq;   // everything asked before is dropped when it arrives
    user = nullptr;
    if (grants != nullptr)
        grants->clearAll();
}

//==============================================================================
void ScopeListing::start (const ScopeKey& root, bool isCheck, Callback onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& state = roots[root];
    const auto seq = nextSeq++;

    if (isCheck && state.latestListSeq > state.lastAppliedSeq)
    {
        // A listing of the root is under way and newer than anything this
        // check could compare with: it will replace the rows itself.
        ListingOutput output;
        output.result.root = root;
        output.result.outcome = ScopeListingResult::Outcome::unchanged;
        output.result.prefix = state.prefix;
        post (user, std::move (output), 0, std::move (onDone));
        return;
    }

    if (! isCheck)
        state.latestListSeq = seq;

    // The request is the user's of this moment: its grant, its listing and
    // its result, whoever is signed in when they come.
    const auto asker = user;
    if (! backend::isSignedIn (asker) || grants == nullptr)
    {
        onGrantError (asker, root, seq, "not signed in", std::move (onDone));
        return;
    }

    // The grant cache may answer inside this call; both callbacks may also
    // come after this object is gone.
    auto sharedDone = std::make_shared<Callback> (std::move (onDone));
    grants->getSasToken (asker, root, GrantPermission::read,
        ifAlive (alive, [this, asker, root, seq, isCheck, sharedDone] (const std::string& sasUrl, const std::string& prefix)
        {
            guarded ("the grant step", [&] { onGrant (asker, root, seq, isCheck, sasUrl, prefix, *sharedDone); });
        }),
        ifAlive (alive, [this, asker, root, seq, sharedDone] (const std::string& message)
        {
            guarded ("the grant error step", [&] { onGrantError (asker, root, seq, message, *sharedDone); });
        }));
}

void ScopeListing::onGrant (const backend::UserRef& asker, const ScopeKey& root, std::uint64_t seq, bool isCheck,
                            const std::string& sasUrl, const std::string& prefix, Callback onDone)
{
    if (! isCurrent (root, seq))
        return logDropped (root);

    const auto account = layout::storageAccountOf (sasUrl);
    Logger::getInstance().info (std::string ("Got SAS token for scope=") + root.wireName()
                                + (account.empty() ? std::string (", listing files...") : ", listing from: " + account));

    auto& state = roots[root];
    state.prefix = prefix;

    ListingRequest request;
    request.root = root;
    request.sasUrl = sasUrl;
    request.prefix = prefix;
    request.isCheck = isCheck;
    request.pageSize = listPageSize;
    request.previousFiles = state.knownFiles;
    request.previousSignature = state.signature;

    // A listing stops inside its request once nobody is left to take its
    // result, or the module unloads: closing the page never waits for it.
    // A predicate the job polls, which no wrapper of the flag gives.
    request.shouldAbort = [flag = alive, asker]
    {
        return ! flag->load() || ! asker->isSignedIn() || TransferQueue::forListings().isStopping();
    };

    // Worker thread: the job holds the request and the delivery's post, never this object.
    const bool queued = TransferQueue::forListings().add ([request, delivery = deliveryOf (asker, seq, onDone)]
    {
        // Whatever happens, the root gets a result: its rows never stay "Loading".
        bool delivered = false;
        jobguard::run ([&]
        {
            jobguard::atStart (jobguard::Kind::listing);
            if (request.shouldAbort())
                return;
            auto output = runListing (request);
            if (request.shouldAbort())
                return;
            delivery (std::move (output));
            delivered = true;
        },
        [&] (const std::string& what)
        {
            if (delivered)
                return Logger::getInstance().error ("Scope listing: the listing job failed after its result: " + what);
            delivery (failedListing (request, what));
        });
    });

    if (! queued)
    {
        ListingOutput output;
        output.result.root = root;
        output.result.outcome = ScopeListingResult::Outcome::listingError;
        output.result.prefix = prefix;
        output.result.retryText = ScopeRootTexts::forScope (root.kind).listingError;
        output.result.errorMessage = "the listing could not be started";
        post (asker, std::move (output), seq, std::move (onDone));
    }
}

void ScopeListing::onGrantError (const backend::UserRef& asker, const ScopeKey& root, std::uint64_t seq,
                                 const std::string& message, Callback onDone)
{
    if (! isCurrent (root, seq))
        return logDropped (root);

    const auto safeMessage = redactForLog (capForLog (message));
    Logger::getInstance().error (std::string ("ERROR getting SAS token (scope=") + root.wireName() + "): " + safeMessage);

    ListingOutput output;
    output.result.root = root;
    output.result.outcome = ScopeListingResult::Outcome::grantError;
    output.result.prefix = roots[root].prefix;
    output.result.retryText = ScopeRootTexts::forScope (root.kind).grantError;
    output.result.errorMessage = safeMessage;
    post (asker, std::move (output), seq, std::move (onDone));
}

void ScopeListing::post (const backend::UserRef& asker, ListingOutput output, std::uint64_t seq, Callback onDone)
{
    // Always later, never inside the call that asked.
    deliveryOf (asker, seq, std::move (onDone)) (std::move (output));
}

std::function<void (ListingOutput)> ScopeListing::deliveryOf (const backend::UserRef& asker, std::uint64_t seq, Callback onDone)
{
    return postingIfAlive (alive, [this, asker, seq, onDone = std::move (onDone)] (ListingOutput output)
    {
        guarded ("the result step", [&] { deliver (asker, std::move (output), seq, onDone); });
    });
}

void ScopeListing::deliver (const backend::UserRef& asker, ListingOutput output, std::uint64_t seq, const Callback& onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& result = output.result;

    // Nothing of a user who has ended reaches a page, whoever it holds now.
    if (asker != nullptr && ! asker->isSignedIn())
    {
        Logger::getInstance().info (std::string ("Scope listing: dropped a result of a user who signed out (scope=")
                                    + result.root.wireName() + ")");
        return;
    }

    if (seq != 0)   // 0: a check answered at once, which changes nothing
    {
        if (! isCurrent (result.root, seq))
            return logDropped (result.root);

        auto& state = roots[result.root];
        state.lastAppliedSeq = seq;

        if (result.outcome == ScopeListingResult::Outcome::listed)
        {
            state.knownFiles = std::move (output.files);
            state.listingClient = result.listingClient;
            if (output.signature != nullptr)
                state.signature = std::move (output.signature);
        }
    }

    if (onDone)
        guarded ("the result's receiver", [&] { onDone (result); });
}

void ScopeListing::logDropped (const ScopeKey& root)
{
    Logger::getInstance().info (std::string ("Scope listing: dropped a result that a newer request replaced (scope=")
                                + root.wireName() + ")");
}

bool ScopeListing::isCurrent (const ScopeKey& root, std::uint64_t seq) const
{
    if (seq < firstSeqSinceClear)
        return false;
    const auto it = roots.find (root);
    if (it == roots.end())
        return false;
    return seq >= it->second.latestListSeq && seq > it->second.lastAppliedSeq;
}

//==============================================================================
std::string ScopeListing::getPrefix (const ScopeKey& root) const
{
    const auto it = roots.find (root);
    return it != roots.end() ? it->second.prefix : std::string();
}

std::shared_ptr<const AzureUpload> ScopeListing::getListingClient (const ScopeKey& root) const
{
    const auto it = roots.find (root);
    return it != roots.end() ? it->second.listingClient : nullptr;
}

KnownFilesMap ScopeListing::getKnownFiles (const ScopeKey& root) const
{
    const auto it = roots.find (root);
    return it != roots.end() && it->second.knownFiles != nullptr ? *it->second.knownFiles : KnownFilesMap();
}

std::string ScopeListing::getListingSignature (const ScopeKey& root) const
{
    const auto it = roots.find (root);
    return it != roots.end() && it->second.signature != nullptr ? *it->second.signature : std::string();
}
} // namespace listing
