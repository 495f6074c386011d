#include "Logger.h"

#include "LogFileAccess.h"
#include "LogRedaction.h"

#include <chrono>
#include <ctime>

namespace
{
#if defined (_WIN32)
constexpr char pathSeparator = '\\';
#else
constexpr char pathSeparator = '/';
#endif

std::tm toLocalTime (std::time_t t) noexcept
{
    std::tm result {};
#if defined (_WIN32)
    localtime_s (&result, &t);
#else
    localtime_r (&t, &result);
#endif
    return result;
}

// Lines end in CR LF on every platform. The file is opened in binary mode and
// every line break is written as CR LF here, which gives the same bytes a
// Windows text-mode stream would, including for breaks inside a caller's text.
std::string withCrLf (const std::string& text)
{
    std::string out;
    out.reserve (text.size() + 2);
    for (auto c : text)
    {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    out += "\r\n";
    return out;
}

std::string logFilePathFromEnvironment()
{
    const auto temp = platform::environmentVariable ("TEMP");
    const auto tmp = platform::environmentVariable ("TMP");
    return Logger::chooseLogFilePath (temp.has_value() ? temp->c_str() : nullptr,
                                      tmp.has_value() ? tmp->c_str() : nullptr);
}
} // namespace

Logger& Logger::getInstance()
{
    static Logger instance;
    return instance;
}

std::string Logger::chooseLogFilePath (const char* temp, const char* tmp)
{
    const std::string directory = temp != nullptr ? temp : (tmp != nullptr ? tmp : ".");
    return directory + pathSeparator + "quillmere.log";
}

Logger::Logger()
    : logFilePath (logFilePathFromEnvironment())
{
    // Append and share: two hosts running the plug-in at once add to one file.
    logFile.reset (platform::openForAppending (logFilePath));
    fileState = logFile != nullptr ? FileState::open : FileState::unavailable;

    log (LogLevel::Info, "=== Logger initialized ===");
}

Logger::~Logger()
{
    log (LogLevel::Info, "=== Logger shutdown ===");
}

void Logger::releaseFile()
{
    const std::lock_guard<std::mutex> lock (logMutex);
    if (fileState != FileState::open)
        return;

    logFile.reset();
    fileState = FileState::released;
}

bool Logger::reopenIfReleased() noexcept
{
    if (fileState == FileState::released)
    {
        logFile.reset (platform::openForAppending (logFilePath));
        fileState = logFile != nullptr ? FileState::open : FileState::unavailable;
    }
    return fileState == FileState::open;
}

const char* Logger::levelWord (LogLevel level) noexcept
{
    switch (level)
    {
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info:  return "INFO ";
        case LogLevel::Warn:  return "WARN ";
        case LogLevel::Error: return "ERROR";
    }
    return "???? ";
}

std::string Logger::formatPrefix (LogLevel level, long long millisSinceEpoch)
{
    const auto seconds = static_cast<std::time_t> (millisSinceEpoch / 1000);
    const auto millis  = static_cast<int> (millisSinceEpoch % 1000);
    const auto local   = toLocalTime (seconds);

    char stamp[32] {};
    std::strftime (stamp, sizeof (stamp), "%Y-%m-%d %H:%M:%S", &local);

    char prefix[64] {};
    std::snprintf (prefix, sizeof (prefix), "[%s.%03d] [%s] ", stamp, millis, levelWord (level));
    return prefix;
}

void Logger::log (LogLevel level, const std::string& text)
{
    if (static_cast<int> (level) < static_cast<int> (minLevel))
        return;

    try
    {
        // Every line of every subsystem passes here, so this is the one place
        // that keeps e-mail addresses out of the file. Done before the lock:
        // it is pure and takes as long as the text is.
        const auto shown = maskEmailAddresses (text);

        const std::lock_guard<std::mutex> lock (logMutex);
        if (! reopenIfReleased())
            return;

        // The clock is read under the lock so the lines of one process stand
        // in the file in time order.
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds> (
                             std::chrono::system_clock::now().time_since_epoch()).count();

        const auto line = formatPrefix (level, static_cast<long long> (now)) + withCrLf (shown);
        std::fwrite (line.data(), 1, line.size(), logFile.get());
        std::fflush (logFile.get());
    }
    catch (...)
    {
        // Logging never fails its caller; an out-of-memory line is simply lost.
    }
}
