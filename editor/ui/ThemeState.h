#pragma once

#include <juce_core/juce_core.h>

/** theme_state.txt: the only memory of the dark or light choice between
    editors. It holds exactly the word "dark" or "light" as 8-bit text, with no
    line end and no byte-order mark.

    Every editor reads it when it is built and writes it when its toggle is
    clicked. Message thread; the file system is the only shared state. */
class ThemeStateFile
{
public:
    /** The file in the product's application-data folder. */
    ThemeStateFile();

    /** The file in another folder; tests use a temporary one. */
    explicit ThemeStateFile (const juce::File& folder);

    juce::File getFile() const { return file; }

    /** True only when the file holds the word dark, in any case and with any
        white space around it. A missing or unreadable file, or anything else
        in it, gives false (light). Never creates the folder. */
    bool readIsDark() const;

    /** Creates the folder when missing and replaces the file whole with "dark"
        or "light" (wholefile::replace). False, with an error in the log
        naming what failed, when it was not written whole; the file then
        keeps its old content. */
    bool write (bool isDark) const;

    /** The reading rule on its own. */
    static bool isDarkWord (const juce::String& content);

private:
    juce::File file;
};
