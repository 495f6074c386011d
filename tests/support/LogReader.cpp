/*
 * Reads back the Logger's file. The constructor stores its path and, for From::now, its current
 * size as the offset to read from. Every query reopens the file and reads from that offset, so
 * lines logged by other threads since the last call show up on the next one. The text is split on
 * '\n', a trailing '\r' is dropped, and a leading time stamp is removed. The queries then filter
 * lines by fragment or check for an ordered run of exact texts.
 */
#include "LogReader.h"

#include "Logger.h"

#include <fstream>
#include <iterator>

namespace testsupport
{
namespace
{
long long fileSize (const std::string& path)
{
    std::ifstream file (path, std::ios::binary | std::ios::ate);
    // A file that cannot be opened counts as size 0, so a reader made before the file exists later
    // reads all of it.
    return file ? static_cast<long long> (file.tellg()) : 0;
}

// "[date time.ms] [LEVEL] text" gives "[LEVEL] text".
std::string withoutTimeStamp (const std::string& line)
{
    const auto level = line.find ("] [");
    // For "[d t] [INFO] x", the first "] [" is found and the text from the second '[' on is kept,
    // giving "[INFO] x"; a line not starting with '[' is left as it is.
    return line.rfind ("[", 0) == 0 && level != std::string::npos ? line.substr (level + 2) : line;
}

// "[LEVEL] text" gives "text".
std::string textOf (const std::string& line)
{
    // Only a line that starts with '[' has a level to strip; its text begins two characters after
    // the first "] ".
    const auto end = line.rfind ("[", 0) == 0 ? line.find ("] ") : std::string::npos;
    return end != std::string::npos ? line.substr (end + 2) : line;
}
} // namespace

std::vector<std::string> logLinesOf (const std::string& fileContent)
{
    std::vector<std::string> lines;
    std::string::size_type from = 0;
    while (from < fileContent.size())
    {
        auto end = fileContent.find ('\n', from);
        // The last line may have no closing newline; a final '\n' adds no empty line, because the
        // loop stops at the end of the content.
        if (end == std::string::npos)
            end = fileContent.size();

        auto line = fileContent.substr (from, end - from);
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back (withoutTimeStamp (line));
        from = end + 1;
    }
    return lines;
}

LogReader::LogReader (From from)
    : path (Logger::getInstance().getLogFilePath()),
      start (from == From::now ? fileSize (path) : 0)
{
}

std::string LogReader::text() const
{
    std::ifstream file (path, std::ios::binary);
    if (! file)
        return {};

    // Seeks past what was already in the file when the reader was made, so only newer lines are
    // read.
    file.seekg (start);
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

std::vector<std::string> LogReader::lines() const
{
    return logLinesOf (text());
}

std::vector<std::string> LogReader::linesContaining (const std::string& fragment) const
{
    std::vector<std::string> found;
    for (auto& line : lines())
        if (line.find (fragment) != std::string::npos)
            found.push_back (std::move (line));
    return found;
}

int LogReader::count (const std::string& fragment) const
{
    return static_cast<int> (linesContaining (fragment).size());
}

bool LogReader::contains (const std::string& fragment) const
{
    return count (fragment) > 0;
}

bool LogReader::containsInOrder (const std::vector<std::string>& texts) const
{
    std::size_t next = 0;
    for (const auto& line : lines())
        if (next < texts.size() && textOf (line) == texts[next])
            ++next;
    return next == texts.size();
}
} // namespace testsupport
