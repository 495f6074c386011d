#pragma once

#include <juce_core/juce_core.h>

/** The hidden temporaries the checked writer (wholefile::replace) writes
    beside a file before it renames one over it. A crash between the two
    leaves one behind; the next write of that file removes the stale ones.
    Only names of exactly the writer's form for that one file are touched,
    never anything else in the folder. Any thread. */
namespace wholefile::temporaries
{
/** A temporary left untouched this long belongs to no running write: a
    write of one of the product's small files takes well under a second,
    and one stalled for an hour is not coming back. */
inline constexpr juce::int64 staleAfterMs = 60 * 60 * 1000;

/** A new hidden temporary beside target, of the form isTemporaryFor knows. */
juce::File makeFor (const juce::File& target);

/** True for a name the writer gives a temporary of target: "." + target's
    name without its extension + "_temp" + 1 to 8 lower-case hex digits +
    target's extension (the framework's form of a hidden temporary file). */
bool isTemporaryFor (const juce::String& name, const juce::File& target);

/** Removes the files right beside target whose names are temporaries of
    target and which were last modified staleAfterMs or more before nowMs.
    A modification time that cannot be read (0) counts as fresh: the file
    may be another process's write under way. Returns how many went. */
int removeStale (const juce::File& target, juce::int64 nowMs);
} // namespace wholefile::temporaries
