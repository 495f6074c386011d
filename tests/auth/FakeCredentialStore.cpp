/*
 * An in-memory map stands in for the platform credential store. writeCredential, readCredential
 * and deleteCredential share all state under storeMutex. Each call first goes through
 * answersAfterHold, which blocks a call matching a holding rule on holdChanged until release
 * clears the rules or reset bumps the resets counter. Only a call that was released, or never
 * held, then applies the failing rules and the write counter to the map. A call that a reset ended
 * answers as failed and changes nothing.
 */
#include "FakeCredentialStore.h"

#include "CredentialStore.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace fakestore
{
namespace
{
using Rules = std::vector<std::pair<Operation, std::string>>;

// Target to blob; credentials() hands this out without the lock.
std::map<std::string, std::string> stored;
// Counts every write that got past its hold, refused and failed ones included; reset sets it to 0.
int writes = 0;
// The absolute write number to refuse. 0 never matches, since writes is incremented before the
// compare.
int refusedWrite = 0;
Rules failing;
Rules holding;
// Calls blocked in answersAfterHold right now.
int held = 0;
// A generation counter that is never cleared, so a held call can tell that a reset happened even
// if new rules were added since.
int resets = 0;

// The platform functions below may be called from several threads at once,
// as the system's store may.
std::mutex storeMutex;
// Wakes held calls on release or reset, and wakes waitUntilHeld on each change of held.
std::condition_variable holdChanged;

// A plain prefix test: prefix "a/1" matches "a/1" and "a/19" but not "a/2", and an empty prefix
// matches every target.
bool matches (const Rules& rules, Operation operation, const std::string& target)
{
    for (const auto& [ruleOperation, prefix] : rules)
        if (ruleOperation == operation && target.compare (0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

/** Waits while the operation is held; false when a reset let it go, which
    leaves it without an answer. With storeMutex held. */
bool answersAfterHold (std::unique_lock<std::mutex>& lock, Operation operation, const std::string& target)
{
    if (! matches (holding, operation, target))
        return true;

    // Taken before waiting, so that a reset during the wait is seen even though it clears holding
    // as well.
    const auto resetsBefore = resets;
    ++held;
    // Lets waitUntilHeld see the new count.
    holdChanged.notify_all();
    holdChanged.wait (lock, [&] { return resets != resetsBefore || ! matches (holding, operation, target); });
    --held;
    holdChanged.notify_all();   // for waitUntilHeld with fewer calls
    // True only when the wait ended because no rule matches any more (release), false when a reset
    // ended it.
    return resets == resetsBefore;
}
} // namespace

std::map<std::string, std::string>& credentials() { return stored; }

void reset()
{
    {
        const std::scoped_lock lock (storeMutex);
        stored.clear();
        writes = 0;
        refusedWrite = 0;
        failing.clear();
        holding.clear();
        ++resets;
    }
    holdChanged.notify_all();
}

void refuseWrite (int n)
{
    const std::scoped_lock lock (storeMutex);
    // With writes at 5 and n at 2, refusedWrite becomes 7, which is the second write from now.
    refusedWrite = n == 0 ? 0 : writes + n;
}

void failEvery (Operation operation, const std::string& targetPrefix)
{
    const std::scoped_lock lock (storeMutex);
    failing.emplace_back (operation, targetPrefix);
}

void holdEvery (Operation operation, const std::string& targetPrefix)
{
    const std::scoped_lock lock (storeMutex);
    holding.emplace_back (operation, targetPrefix);
}

void release()
{
    {
        const std::scoped_lock lock (storeMutex);
        // Unlike reset, this leaves resets alone, so held calls go on to a normal answer.
        holding.clear();
    }
    holdChanged.notify_all();
}

int heldCount()
{
    const std::scoped_lock lock (storeMutex);
    return held;
}

bool waitUntilHeld (int count, std::chrono::milliseconds limit)
{
    std::unique_lock lock (storeMutex);
    // The predicate asks for exact equality, so the wait continues while more than count calls are
    // held.
    return holdChanged.wait_for (lock, limit, [count] { return held == count; });
}

int writeCount()
{
    const std::scoped_lock lock (storeMutex);
    return writes;
}
} // namespace fakestore

namespace platform
{
using fakestore::Operation;

bool writeCredential (const std::string& target, const std::string& blob) noexcept
{
    using namespace fakestore;
    std::unique_lock lock (storeMutex);
    if (! answersAfterHold (lock, Operation::write, target))
        return false;

    // ++writes comes first, so a write is counted even when a rule or the blob-size limit also
    // fails it.
    if (++writes == refusedWrite || matches (failing, Operation::write, target) || blob.size() > maxCredentialBlobBytes)
        return false;

    stored[target] = blob;
    return true;
}

CredentialRead readCredential (const std::string& target) noexcept
{
    using namespace fakestore;
    std::unique_lock lock (storeMutex);
    CredentialRead read;
    // The failing rules are checked only once the hold has ended.
    if (! answersAfterHold (lock, Operation::read, target) || matches (failing, Operation::read, target))
    {
        read.outcome = CredentialRead::Outcome::failed;
        return read;
    }

    const auto it = stored.find (target);
    // A missing target leaves the outcome as CredentialRead starts it and the blob empty.
    if (it != stored.end())
    {
        read.outcome = CredentialRead::Outcome::found;
        read.blob = it->second;
    }
    return read;
}

CredentialDeletion deleteCredential (const std::string& target) noexcept
{
    using namespace fakestore;
    std::unique_lock lock (storeMutex);
    if (! answersAfterHold (lock, Operation::remove, target) || matches (failing, Operation::remove, target))
        return CredentialDeletion::failed;
    // erase returns 0 or 1, which separates deleted from notFound.
    return stored.erase (target) > 0 ? CredentialDeletion::deleted : CredentialDeletion::notFound;
}
} // namespace platform
