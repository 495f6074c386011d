/*
 * Turns the drag cache's two files into data and back. parseManifest reads manifest.json through
 * the guarded JSON reader and keeps only the entries whose file name matches their key;
 * manifestText writes entries out with CR LF line ends. applyChanges lays this process's pending
 * changes onto a freshly read manifest and drops any change whose starting entry another process
 * has altered since. parseSettings and settingsText do the same for settings.txt's two lines,
 * where the limit is kept in whole megabytes. All of them are stateless and touch no file.
 */
#include "DragCacheFiles.h"

#include "DragCacheNames.h"
#include "JsonFields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dragdrop::cachefiles
{
namespace
{
/** A whole number of a manifest: integers as they are, finite doubles in the
    64-bit range truncated, anything else 0. */
juce::int64 readInteger (const juce::var& value)
{
    // Bools count too, as 0 or 1. A string or object var falls through to the final 0.
    if (value.isInt() || value.isInt64() || value.isBool())
        return static_cast<juce::int64> (value);

    if (value.isDouble())
    {
        const auto d = static_cast<double> (value);
        // The bounds keep the conversion defined, since NaN, infinity or a double at the int64
        // limits would be undefined to cast; those read as 0, while 3.9 gives 3 and -3.9 gives -3.
        if (std::isfinite (d) && d > -9.2e18 && d < 9.2e18)
            return static_cast<juce::int64> (d);
    }
    return 0;
}

bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

/** The stamp of an entry: both numbers present, the size not negative. */
std::optional<DragCacheCopyStamp> readStamp (const juce::DynamicObject& item)
{
    const auto bytes = item.getProperty ("copyBytes");
    const auto modified = item.getProperty ("copyModifiedUs");
    // An entry that lacks either number, or has a negative size, gets no stamp, as an entry of an
    // older manifest has none.
    if (! isNumber (bytes) || ! isNumber (modified) || readInteger (bytes) < 0)
        return std::nullopt;
    return DragCacheCopyStamp { readInteger (bytes), readInteger (modified) };
}

/** The leading decimal integer of text (optional sign, then digits up to the
    first other character; 0 when there are none), held within 32 bits. */
juce::int64 leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;
    // Only one sign is read, so "--5" stops at the second '-' and gives 0.
    if (*p == '+' || *p == '-')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;
    // Capping at each step keeps value from overflowing however many digits follow: "99999999999"
    // gives 2147483647, "12MB" gives 12, and "abc" gives 0.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min<juce::int64> (value * 10 + (*p - '0'), std::numeric_limits<int>::max());

    return negative ? -value : value;
}

std::string withCrLf (const juce::String& text)
{
    // Turning CR LF into LF first keeps existing pairs from becoming CR CR LF.
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n").toStdString();
}
} // namespace

juce::String textOf (const std::string& bytes)
{
    return juce::String::createStringFromData (bytes.data(), static_cast<int> (bytes.size()));
}

std::optional<DragCacheEntries> parseManifest (const juce::String& text)
{
    // JUCE's reader overflows on over-long numbers and recurses per level of
    // nesting: a hand-edited file goes through the guarded reader.
    const auto root = backend::json::parse (text);
    // A root that is not an object, or one with no "entries" object, yields nothing, which callers
    // tell apart from an empty manifest.
    if (! backend::json::isObject (root))
        return std::nullopt;

    const auto entriesValue = root.getDynamicObject()->getProperty ("entries");
    if (! backend::json::isObject (entriesValue))
        return std::nullopt;

    auto* entriesObject = entriesValue.getDynamicObject();
    DragCacheEntries result;
    for (const auto& member : entriesObject->getProperties())
    {
        auto* item = member.value.getDynamicObject();
        // A member that is not an object is skipped rather than failing the whole manifest.
        if (item == nullptr)
            continue;

        DragCacheEntry entry;
        entry.localFile = item->getProperty ("localFile").toString().toStdString();
        entry.etag = item->getProperty ("etag").toString().toStdString();
        entry.sizeBytes = readInteger (item->getProperty ("sizeBytes"));
        entry.lastAccessTimeMs = readInteger (item->getProperty ("lastAccessTimeMs"));
        entry.stamp = readStamp (*item);
        const auto obsolete = item->getProperty ("obsolete");
        // Only a JSON true marks an entry obsolete; the string "true" or a number does not.
        entry.obsolete = obsolete.isBool() && static_cast<bool> (obsolete);

        auto key = member.name.toString().toStdString();
        // A negative size, or a localFile not derived from the key, drops the entry, so no entry
        // can point the cache at a file it did not name.
        if (entry.sizeBytes >= 0 && cachenames::isOwnFileName (key, entry.localFile))
            result[std::move (key)] = std::move (entry);
    }
    return result;
}

std::string manifestText (const DragCacheEntries& entries)
{
    auto entriesObject = std::make_unique<juce::DynamicObject>();
    for (const auto& [key, entry] : entries)
    {
        auto item = std::make_unique<juce::DynamicObject>();
        item->setProperty ("localFile", juce::String::fromUTF8 (entry.localFile.c_str()));
        item->setProperty ("etag", juce::String::fromUTF8 (entry.etag.c_str()));
        item->setProperty ("sizeBytes", entry.sizeBytes);
        item->setProperty ("lastAccessTimeMs", entry.lastAccessTimeMs);
        if (entry.stamp)
        {
            item->setProperty ("copyBytes", entry.stamp->bytes);
            item->setProperty ("copyModifiedUs", entry.stamp->modifiedUs);
        }
        if (entry.obsolete)
            item->setProperty ("obsolete", true);
        // The map's iteration gives the keys in byte order. The stamp and obsolete fields are
        // written only when set, so an absent stamp reads back as none.
        entriesObject->setProperty (juce::Identifier (juce::String::fromUTF8 (key.c_str())), item.release());
    }

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("version", 1);
    root->setProperty ("entries", entriesObject.release());
    return withCrLf (juce::JSON::toString (juce::var (root.release())));
}

void applyChanges (DragCacheEntries& entries, std::map<std::string, DragCacheChange>& changes)
{
    for (auto change = changes.begin(); change != changes.end();)
    {
        const auto& [key, what] = *change;
        const auto found = entries.find (key);
        const bool hasEntry = found != entries.end();

        // A change applies only while the file still holds the entry it started from (access time
        // aside), or still holds none for a change that began without one. Example: this process
        // replaced A by B, but another process wrote C meanwhile; C stands, and this change is
        // erased so it is not tried again.
        const bool unchangedSince = what.before ? (hasEntry && found->second.isSameCopy (*what.before)) : ! hasEntry;
        if (! unchangedSince)
        {
            change = changes.erase (change);
            continue;
        }

        if (! what.after)
        {
            if (hasEntry)
                entries.erase (found);
        }
        else
        {
            auto after = *what.after;
            if (hasEntry)
                after.lastAccessTimeMs = std::max (after.lastAccessTimeMs, found->second.lastAccessTimeMs);
            entries[key] = std::move (after);
        }
        ++change;
    }
}

void parseSettings (const juce::String& text, juce::int64& maxBytesOut, bool& persistOut)
{
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (line.startsWith ("maxCacheMB:"))
        {
            const auto megabytes = leadingInteger (line.fromFirstOccurrenceOf (":", false, false).trim());
            // Zero, negative or unparsable values keep the caller's limit. For example, 512
            // becomes 512 << 20 = 536870912 bytes, and the 32-bit cap in leadingInteger keeps the
            // shift within int64.
            if (megabytes > 0)
                maxBytesOut = megabytes << 20;
        }
        else if (line.startsWith ("persistOnLogout:"))
        {
            // Anything but exactly "true" after trimming, such as "True" or "yes", sets false; an
            // unreadable maxCacheMB, by contrast, keeps the prior value.
            persistOut = line.fromFirstOccurrenceOf (":", false, false).trim() == "true";
        }
    }
}

std::string settingsText (juce::int64 maxBytes, bool persistOnLogout)
{
    // Bytes are truncated to whole megabytes, so 1.5 MB is saved as 1. The clamp keeps the int
    // cast defined for limits beyond the int range.
    const auto megabytes = static_cast<int> (std::clamp<juce::int64> (maxBytes / 1048576,
                                                                      std::numeric_limits<int>::min(),
                                                                      std::numeric_limits<int>::max()));
    return "maxCacheMB:" + std::to_string (megabytes) + "\r\npersistOnLogout:" + (persistOnLogout ? "true" : "false") + "\r\n";
}
} // namespace dragdrop::cachefiles
