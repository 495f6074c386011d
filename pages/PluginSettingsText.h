#pragma once

#include <string>
#include <vector>

/** The lines of plugin_settings.txt, as text: pure functions over the file's
    bytes, any thread. */
namespace pluginsettings
{
/** The five values the file holds, with the built-in defaults. */
struct Values
{
    int rowHeight = 21;
    int windowWidth = 500;
    int windowHeight = 700;
    bool autoCleanupEnabled = true;
    int autoCleanupDays = 7;

    bool operator== (const Values& other) const noexcept;
    bool operator!= (const Values& other) const noexcept { return ! (*this == other); }
};

/** The settings a change writes: the rest of the file stays as it is. */
enum class Setting
{
    rowHeight,
    windowSize,   // width and height together
    autoCleanupEnabled,
    autoCleanupDays
};

/** Applies the file's lines onto values. Lines end at CR, LF or CR LF; a
    line that is not exactly key, colon and value, an unknown key (keys are
    compared exactly) and a value out of its range are skipped one by one; a
    later valid line wins. A value is read as atoi reads it, saturating
    instead of overflowing. Text starting with a UTF-16 or UTF-8 byte-order
    mark is read as such. */
void readInto (const std::string& fileText, Values& values);

/** All five lines in their order, each ending in CR LF. */
std::string format (const Values& values);

/** The file's text after a change of the settings in changed: those take
    their values from mine; every other keeps the value the file holds now
    (read as readInto reads it), or takes mine where the file holds none. So
    a process writes back only what it changed, never its older copy of a
    value another process has changed since. */
std::string withChanges (const std::string& fileText, const Values& mine, const std::vector<Setting>& changed);
} // namespace pluginsettings
