#include "DragCacheSettings.h"

#include "DragCacheFiles.h"
#include "Logger.h"
#include "WholeFile.h"

namespace cachefiles = dragdrop::cachefiles;

DragCacheSettings::DragCacheSettings (juce::File settingsFile, std::chrono::milliseconds wait)
    : file (std::move (settingsFile)), lockWait (wait)
{
    const auto read = wholefile::read (file);
    if (read.state == wholefile::Contents::State::unreadable)
    {
        Logger::getInstance().warn ("DragCache: settings.txt could not be read, using the defaults");
        return;
    }
    if (! read.wasRead())
        return;

    auto limit = maxBytes.load();
    auto keep = persistOnLogout.load();
    cachefiles::parseSettings (cachefiles::textOf (read.bytes), limit, keep);
    maxBytes = limit;
    persistOnLogout = keep;
}

void DragCacheSettings::setMaxBytes (juce::int64 bytes)
{
    {
        const std::scoped_lock lock (mutex);
        maxBytes = bytes;
        limitUnsaved = true;
    }
    save();
}

void DragCacheSettings::setPersistOnLogout (bool persist)
{
    {
        const std::scoped_lock lock (mutex);
        persistOnLogout = persist;
        persistUnsaved = true;
    }
    save();
}

void DragCacheSettings::save()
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
        return;
    }

    Logger::getInstance().warn ("DragCache: " + saved.getErrorMessage().toStdString()
                                + " settings.txt; the setting holds in this process, the next save writes it");
}
