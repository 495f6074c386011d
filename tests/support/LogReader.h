#pragma once

#include <string>
#include <vector>

namespace testsupport
{
/** Reads what the process's Logger wrote to its file: every line from this
    object's construction on, or the whole file. Lines are given as
    "[LEVEL] text", without the time stamp; a line of a multi-line text that
    carries no stamp is given as it stands. Each call reads the file afresh,
    so a reader can be waited on while other threads log. Any thread. */
class LogReader
{
public:
    enum class From { now, start };

    explicit LogReader (From from = From::now);

    std::vector<std::string> lines() const;

    /** The file's bytes as they stand, time stamps included: for failure
        messages, and for checking that a text never reached the file. */
    std::string text() const;

    /** The lines that contain fragment, in order. */
    std::vector<std::string> linesContaining (const std::string& fragment) const;

    /** How many lines contain fragment. */
    int count (const std::string& fragment) const;

    bool contains (const std::string& fragment) const;

    /** True when lines whose text (the level left out) is exactly each of
        texts appear in this order, other lines between them allowed. */
    bool containsInOrder (const std::vector<std::string>& texts) const;

private:
    std::string path;
    long long start = 0;
};

/** Splits the content of a log file, this process's or another's, into lines
    as LogReader::lines() gives them. */
std::vector<std::string> logLinesOf (const std::string& fileContent);
} // namespace testsupport
