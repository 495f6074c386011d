#pragma once

#include <string>
#include <vector>

/** The lines the process's Logger writes from this object's construction on,
    each as "[LEVEL] text" without the time stamp. Every test process logs to
    a folder of its own, so tests that run in parallel never see each other's
    lines (on Linux its application-data folder is moved there as well). */
class LogCapture
{
public:
    LogCapture();

    std::vector<std::string> lines() const;

    /** The lines that contain text, in order. */
    std::vector<std::string> linesContaining (const std::string& text) const;

    /** True when any line contains text. */
    bool contains (const std::string& text) const;

private:
    std::string path;
    long long start = 0;
};

/** Splits a whole log file into "[LEVEL] text" lines. */
std::vector<std::string> logLinesOf (const std::string& fileContent);
