#include "DragCacheSettings.h"

#include "DragCacheFiles.h"
#include "Logger.h"
#include "WholeFile.h"

namespace cachefiles = dragdrop::cachefiles;

DragCacheSettings::DragCacheSettings (juce::File settingsFile, std::chrono::milliseconds wait)
    : file (std::move (settingsFile)), lockWait (wait)
{
    load();
}

void DragCacheSettings::load()
{
    std::uint64_t changesBefore = 0;
    {
        const std::scoped_lock lock (mutex);
        changesBefore = changes;
    }

    const auto read = wholefile::read (file);
    if (read.state == wholefile::Contents::State::unreadable)
    {
        Logger::getInstance().warn ("DragCache: settings.txt could not be read, keeping the settings as they were");
        return;
    }

    auto limit = defaultMaxBytes;
    auto keep = false;
    if (read.wasRead())
        cachefiles::parseSettings (cachefiles::textOf (read.bytes), limit, keep);

    // A change or save made while the file was read is newer than what was
    // read. A file that holds what these values write was not changed since:
    // they stand as they are (the file keeps whole megabytes only).
    const std::scoped_lock lock (mutex);
    if (changes != changesBefore
        || (read.wasRead() && read.bytes == cachefiles::settingsText (maxBytes.load(), persistOnLogout.load())))
        return;
    if (! limitUnsaved)
        maxBytes = limit;
    if (! persistUnsaved)
        persistOnLogout = keep;
}

DragCacheSettings::Values DragCacheSettings::read()
{
    load();
    const std::scoped_lock lock (mutex);
    return { maxBytes.load(), persistOnLogout.load() };
}

void DragCacheSettings::setMaxBytes (juce::int64 bytes)
{
    const std::scoped_lock lock (mutex);
    if (! limitUnsaved)
        beforeChanges.maxBytes = maxBytes.load();
    maxBytes = bytes;
    limitUnsaved = true;
    ++changes;
}

void DragCacheSettings::setPersistOnLogout (bool persist)
{
    const std::scoped_lock lock (mutex);
    if (! persistUnsaved)
        beforeChanges.persistOnLogout = persistOnLogout.load();
    persistOnLogout = persist;
    persistUnsaved = true;
    ++changes;
}

DragCacheSettings::Values DragCacheSettings::current()
{
    const std::scoped_lock lock (mutex);
    return { maxBytes.load(), persistOnLogout.load() };
}

bool DragCacheSettings::save()
{
    // What the file holds now, with this process's unsaved values on top.
    juce::int64 limit = 0;
    bool keep = false;
    const auto saved = wholefile::update (file, [this, &limit, &keep] (const std::optional<std::string>& current)
    {
        const std::scoped_lock lock (mutex);
        limit = maxBytes.load();
        keep = persistOnLogout.load();
        if (current)
        {
            limit = defaultMaxBytes;
            keep = false;
            cachefiles::parseSettings (cachefiles::textOf (*current), limit, keep);
        }
        if (limitUnsaved)
            limit = maxBytes.load();
        if (persistUnsaved)
            keep = persistOnLogout.load();
        return std::optional<std::string> (cachefiles::settingsText (limit, keep));
    }, lockWait);

    if (saved.wasOk())
    {
        const std::scoped_lock lock (mutex);
        maxBytes = limit;
        persistOnLogout = keep;
        limitUnsaved = persistUnsaved = false;
        ++changes;
        return true;
    }

    // Kept here alone, the change would be what this process shows and acts
    // on while every other process acts on the file's: the user is told, and
    // the settings are the file's again.
    Logger::getInstance().warn ("DragCache: " + saved.getErrorMessage().toStdString()
                                + " settings.txt; the change is dropped, the settings are the file's");
    {
        const std::scoped_lock lock (mutex);
        if (limitUnsaved)
            maxBytes = beforeChanges.maxBytes;
        if (persistUnsaved)
            persistOnLogout = beforeChanges.persistOnLogout;
        limitUnsaved = persistUnsaved = false;
        ++changes;
    }
    load();
    return false;
}
