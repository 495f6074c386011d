#include "DragCache.h"

#include "AppDataDirectory.h"
#include "Logger.h"

namespace
{
constexpr const char* settingsFileName = "settings.txt";
constexpr const char* manifestFileName = "manifest.json";
} // namespace

DragCache& DragCache::getInstance()
{
    static DragCache instance { getAppDataDirectory().getChildFile ("cache") };
    return instance;
}

DragCache::DragCache (const juce::File& cacheFolder)
    : folder (cacheFolder)
{
    loadSettings();
    loadManifest();
}

juce::File DragCache::getCachedCopy (const std::string& localFile) const
{
    const auto name = juce::String::fromUTF8 (localFile.c_str());

    // Only a plain file name directly in the cache folder: a manifest edited
    // by hand must never make the cache delete something elsewhere.
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\:"))
        return {};

    return folder.getChildFile (name);
}

void DragCache::loadSettings()
{
    const auto file = folder.getChildFile (settingsFileName);
    if (! file.existsAsFile())
        return;

    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        if (line.startsWith ("persistOnLogout:"))
            persistOnLogout = line.fromFirstOccurrenceOf (":", false, false).trim() == "true";
}

void DragCache::loadManifest()
{
    const auto file = folder.getChildFile (manifestFileName);
    if (! file.existsAsFile())
        return;

    const auto root = juce::JSON::parse (file.loadFileAsString());
    auto* rootObject = root.getDynamicObject();
    if (rootObject == nullptr)
        return;

    const auto entriesValue = rootObject->getProperty ("entries");
    auto* entriesObject = entriesValue.getDynamicObject();
    if (entriesObject == nullptr)
        return;

    for (const auto& member : entriesObject->getProperties())
    {
        auto* item = member.value.getDynamicObject();
        if (item == nullptr)
            continue;

        DragCacheEntry entry;
        entry.localFile = item->getProperty ("localFile").toString().toStdString();
        entry.etag = item->getProperty ("etag").toString().toStdString();
        entry.sizeBytes = static_cast<juce::int64> (item->getProperty ("sizeBytes"));
        entry.lastAccessTimeMs = static_cast<juce::int64> (item->getProperty ("lastAccessTimeMs"));

        if (getCachedCopy (entry.localFile).existsAsFile())
            entries[member.name.toString().toStdString()] = std::move (entry);
    }

    Logger::getInstance().info ("DragCache: loaded " + std::to_string (entries.size()) + " cached entries");
}

void DragCache::saveManifest()
{
    auto entriesObject = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, entry] : entries)
    {
        auto item = std::make_unique<juce::DynamicObject>();
        item->setProperty ("localFile", juce::String::fromUTF8 (entry.localFile.c_str()));
        item->setProperty ("etag", juce::String::fromUTF8 (entry.etag.c_str()));
        item->setProperty ("sizeBytes", entry.sizeBytes);
        item->setProperty ("lastAccessTimeMs", entry.lastAccessTimeMs);
        entriesObject->setProperty (juce::Identifier (juce::String::fromUTF8 (key.c_str())), item.release());
    }

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("version", 1);
    root->setProperty ("entries", entriesObject.release());

    folder.createDirectory();
    folder.getChildFile (manifestFileName)
        .replaceWithText (juce::JSON::toString (juce::var (root.release())), false, false, "\r\n");
}

void DragCache::clearAll()
{
    const std::scoped_lock lock (mutex);

    for (const auto& [key, entry] : entries)
        if (const auto copy = getCachedCopy (entry.localFile); copy != juce::File())
            copy.deleteFile();

    entries.clear();
    saveManifest();
    Logger::getInstance().info ("DragCache: cleared all entries");
}

void DragCache::onLogout()
{
    bool keep = false;
    {
        const std::scoped_lock lock (mutex);
        keep = persistOnLogout;
    }

    if (keep)
    {
        Logger::getInstance().info ("DragCache: kept on logout (persistAcrossLogout=true)");
        return;
    }

    clearAll();
    Logger::getInstance().info ("DragCache: cleared on logout (persistAcrossLogout=false)");
}

int DragCache::getEntryCount()
{
    const std::scoped_lock lock (mutex);
    return static_cast<int> (entries.size());
}

bool DragCache::getPersistOnLogout()
{
    const std::scoped_lock lock (mutex);
    return persistOnLogout;
}
