#pragma once

#include "Logger.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace backendtests
{
/** What the process's log file gained since this object was made. */
class LogTail
{
public:
    LogTail()
    {
        Logger::getInstance().info ("--- test log mark ---");
        start = fileText().size();
    }

    std::string text() const
    {
        const auto all = fileText();
        return all.size() > start ? all.substr (start) : std::string();
    }

    bool contains (const std::string& fragment) const { return text().find (fragment) != std::string::npos; }

    /** True when the fragments occur in this order (other lines may lie between). */
    bool containsInOrder (const std::vector<std::string>& fragments) const
    {
        const auto all = text();
        std::size_t at = 0;
        for (const auto& fragment : fragments)
        {
            at = all.find (fragment, at);
            if (at == std::string::npos)
                return false;
            at += fragment.size();
        }
        return true;
    }

private:
    static std::string fileText()
    {
        std::ifstream in (Logger::getInstance().getLogFilePath(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::size_t start = 0;
};
} // namespace backendtests
