/*
 * Handles manifest.json for the drag cache: its cross-process lock, the first read, the re-read
 * that lays unsaved changes onto the file, and the writes. set records every change in unsaved
 * before altering the in-memory entries. refresh replays unsaved onto the file's current entries
 * through applyChanges. save clears unsaved only when its write succeeds, so changes made without
 * the lock, or whose write failed, carry over to the next write. rewrite writes entries without
 * touching unsaved.
 */
#include "DragCacheManifest.h"

#include "CrossProcessLock.h"
#include "DragCacheStamps.h"
#include "Logger.h"
#include "WholeFile.h"

namespace cachefiles = dragdrop::cachefiles;

namespace
{
void warnLockedOut()
{
    Logger::getInstance().warn ("DragCache: manifest.json stayed locked by another process; this change waits for a later write");
}
} // namespace

DragCacheManifest::DragCacheManifest (juce::File manifestFile)
    : file (std::move (manifestFile))
{
}

DragCacheManifest::~DragCacheManifest() = default;

DragCacheManifest::Lock DragCacheManifest::lock() const
{
    // A null lock means another process held it beyond lockWait; the caller goes on without it.
    auto held = platform::CrossProcessLock::acquire (wholefile::lockNameFor (file), lockWait);
    if (held == nullptr)
        warnLockedOut();
    return held;
}

DragCacheManifest::Lock DragCacheManifest::lockUnless (const std::function<bool()>& calledOff) const
{
    auto held = platform::CrossProcessLock::acquireUnless (wholefile::lockNameFor (file), copyLockWait, calledOff);
    // A wait ended by calledOff is a stop, not contention, so it is not logged.
    if (held == nullptr && ! calledOff())
        warnLockedOut();
    return held;
}

DragCacheManifest::Loaded DragCacheManifest::load (DragCacheEntries& entries) const
{
    const auto read = wholefile::read (file);
    // An unreadable file is reported apart from a missing one, so the caller can tell whether the
    // load's sweeps may run.
    if (read.state == wholefile::Contents::State::unreadable)
        return Loaded::unreadable;
    if (! read.wasRead())
        return Loaded::missing;

    if (auto parsed = cachefiles::parseManifest (cachefiles::textOf (read.bytes)))
        entries.merge (*parsed);
    return Loaded::read;
}

bool DragCacheManifest::refresh (DragCacheEntries& entries, const DragCacheStamps& stamps)
{
    const auto read = wholefile::read (file);
    // Returning false leaves this process's entries and unsaved changes as they are.
    if (read.state == wholefile::Contents::State::unreadable)
    {
        Logger::getInstance().warn ("DragCache: manifest.json could not be read; this change waits for a later write");
        return false;
    }

    // No manifest there (deleted, or never written), or none in the file (a
    // hand edit): no other process's entries to keep, and this process's
    // view stands; the write puts it back.
    auto now = read.wasRead() ? cachefiles::parseManifest (cachefiles::textOf (read.bytes)) : std::nullopt;
    if (! now)
        return true;

    // fillMissing runs before applyChanges, so the stamp comparisons in isSameCopy see what it
    // supplies.
    stamps.fillMissing (*now);
    cachefiles::applyChanges (*now, unsaved);
    entries = std::move (*now);
    return true;
}

void DragCacheManifest::set (DragCacheEntries& entries, const std::string& key, std::optional<DragCacheEntry> after)
{
    const auto found = entries.find (key);
    std::optional<DragCacheEntry> before;
    if (found != entries.end())
        before = found->second;

    // The first change since the last write keeps what the key was before it.
    unsaved.try_emplace (key, DragCacheChange { std::move (before), {} }).first->second.after = after;

    if (after)
        entries[key] = std::move (*after);
    else if (found != entries.end())
        entries.erase (found);
}

void DragCacheManifest::save (const DragCacheEntries& entries)
{
    // With nothing unsaved, the file already holds this process's view, so nothing is written.
    if (unsaved.empty())
        return;

    const auto written = wholefile::replace (file, cachefiles::manifestText (entries));
    if (written.wasOk())
    {
        unsaved.clear();
        return;
    }

    // The old file stays; this process goes on with its changes, which the
    // next write that succeeds applies.
    Logger::getInstance().warn ("DragCache: " + written.getErrorMessage().toStdString() + " manifest.json; "
                                + std::to_string (unsaved.size()) + " changes wait for a later write");
}

void DragCacheManifest::rewrite (const DragCacheEntries& entries) const
{
    // Unlike save, this writes even when nothing is unsaved, and it leaves unsaved alone.
    if (const auto written = wholefile::replace (file, cachefiles::manifestText (entries)); written.failed())
        Logger::getInstance().warn ("DragCache: " + written.getErrorMessage().toStdString() + " manifest.json");
}
