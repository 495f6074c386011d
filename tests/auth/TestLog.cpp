#include "TestLog.h"

#include "Logger.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace
{
void setEnvironment (const char* name, const juce::String& value)
{
   #if JUCE_WINDOWS
    _putenv_s (name, value.toRawUTF8());
   #else
    setenv (name, value.toRawUTF8(), 1);
   #endif
}

/** Points TEMP, where the Logger writes, at a new folder before the first line
    is logged, and removes it when the process ends, after the Logger. On Linux
    the application-data folder moves there too, so no test writes into the
    user's own. */
struct PrivateFolders
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("quillmere-auth-tests-" + juce::Uuid().toString());

    PrivateFolders()
    {
        folder.createDirectory();
        setEnvironment ("TEMP", folder.getFullPathName());
       #if JUCE_LINUX
        const auto home = folder.getChildFile ("home");
        home.createDirectory();
        setEnvironment ("HOME", home.getFullPathName());
       #endif
    }

    ~PrivateFolders() { folder.deleteRecursively(); }
};

const PrivateFolders privateFolders;
} // namespace

std::vector<std::string> logLinesOf (const std::string& fileContent)
{
    std::vector<std::string> lines;
    juce::StringArray raw;
    raw.addLines (juce::String (fileContent));

    for (const auto& line : raw)
    {
        // "[date time] [LEVEL] text": keep "[LEVEL] text".
        const auto level = line.indexOf ("] [");
        if (level >= 0)
            lines.push_back (line.substring (level + 2).toStdString());
    }
    return lines;
}

LogCapture::LogCapture()
    : path (Logger::getInstance().getLogFilePath()),
      start (juce::File (path).getSize())
{
}

std::vector<std::string> LogCapture::lines() const
{
    juce::FileInputStream in { juce::File (path) };
    if (! in.openedOk())
        return {};

    in.setPosition (start);
    return logLinesOf (in.readEntireStreamAsString().toStdString());
}

std::vector<std::string> LogCapture::linesContaining (const std::string& text) const
{
    std::vector<std::string> found;
    for (auto& line : lines())
        if (line.find (text) != std::string::npos)
            found.push_back (std::move (line));
    return found;
}

bool LogCapture::contains (const std::string& text) const
{
    return ! linesContaining (text).empty();
}
