#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** The temporary file a download writes beside its target until every byte
    has come: "<target's name>.<16 lower-case hex digits>.partial", a name
    that cannot be taken for the file itself. A download removes its own
    when it ends; one cut short by a crash leaves it, and a later download
    into that folder removes it once it is stale. Nothing else in the folder
    is ever touched: only files of exactly this form.

    Pure functions on names, and the one folder sweep; any thread. */
namespace itemcommands::partials
{
/** The ending of every partial file. */
inline constexpr const char* suffix = ".partial";

/** The lower-case hex digits of the id that tells one download's partial from another's. */
inline constexpr std::size_t idDigits = 16;

/** At most this many bytes of the target's name start a partial name, cut
    between whole characters, so that the whole name stays within the 255
    a file system allows. */
inline constexpr std::size_t maxBaseBytes = 200;

/** A partial file left untouched this long belongs to no running download:
    a download writes as its bytes come, and a transfer stalled for a minute
    is given up. */
inline constexpr juce::int64 staleAfterMs = 60 * 60 * 1000;

/** targetName (cut to maxBaseBytes; "download" when empty) + "." + id + suffix.
    id: idDigits lower-case hex digits. */
std::string nameFor (const std::string& targetName, const std::string& id);

/** True for a name of the form nameFor gives: a non-empty start, ".",
    idDigits lower-case hex digits, suffix. */
bool isPartialName (const std::string& fileName);

/** A partial file beside target with a fresh random id, never target itself. */
juce::File fileFor (const juce::File& target);

/** Removes every file right in folder whose name is a partial name and
    which was last modified staleAfterMs or more before nowMs, keep excepted
    (the target of the download that sweeps). A modification time that cannot
    be read (0) counts as fresh. Returns how many were removed. */
int removeStale (const juce::File& folder, juce::int64 nowMs, const juce::File& keep);
} // namespace itemcommands::partials
