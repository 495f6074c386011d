#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

enum class LogLevel
{
    Debug = 0,
    Info  = 1,
    Warn  = 2,
    Error = 3
};

/** The plug-in's one log file, shared by every thread of the process.

    Created on first use and destroyed at unload, after every process-wide
    object created later, so their destructors may still log. Each line is
    formatted, written and flushed under one lock, which is the innermost lock
    of the program: nothing is called out to while it is held.

    Every e-mail address in a line is masked before it is written
    (maskEmailAddresses): callers may pass addresses as they are.

    releaseFile closes the file, so that it can be deleted (Windows deletes
    no file that is open); the next line opens it again, or a new one where
    it was deleted. A file that cannot be opened, at the first use or again
    after a release, is never retried; every later line of the process is
    then dropped silently. */
class Logger
{
public:
    static Logger& getInstance();

    void info (const std::string& text)  { log (LogLevel::Info, text); }
    void warn (const std::string& text)  { log (LogLevel::Warn, text); }
    void error (const std::string& text) { log (LogLevel::Error, text); }

    void log (LogLevel level, const std::string& text);

    /** Closes the file until the next line. That line goes on at the end of
        the file, or starts a new one where the file was deleted meanwhile:
        "=== Logger initialized ===" is written once per process, never again
        at a reopening. A line another thread logs before the file is
        deleted opens it again, and Windows then refuses to delete it: the
        caller looks whether the file went. Any thread. */
    void releaseFile();

    /** Where this process writes its lines, in UTF-8. */
    const std::string& getLogFilePath() const noexcept { return logFilePath; }

    /** The five-character word written for a level. */
    static const char* levelWord (LogLevel level) noexcept;

    /** "[YYYY-MM-DD HH:MM:SS.mmm] [LEVEL] " for a clock reading. */
    static std::string formatPrefix (LogLevel level, long long millisSinceEpoch);

    /** The log file's location for the given TEMP and TMP values (UTF-8;
        null when unset). */
    static std::string chooseLogFilePath (const char* temp, const char* tmp);

    ~Logger();

private:
    Logger();

    struct FileCloser { void operator() (std::FILE* f) const noexcept { std::fclose (f); } };

    /** open: logFile is the file. released: closed by releaseFile, opened
        again by the next line. unavailable: it could not be opened; lines
        are dropped. */
    enum class FileState { open, released, unavailable };

    /** Opens the file again after a release; whether a line can be written.
        Under logMutex. */
    bool reopenIfReleased() noexcept;

    const std::string logFilePath;
    std::unique_ptr<std::FILE, FileCloser> logFile;
    FileState fileState = FileState::unavailable;
    std::mutex logMutex;
    LogLevel minLevel = LogLevel::Debug;

    Logger (const Logger&) = delete;
    Logger& operator= (const Logger&) = delete;
};

/** "yes" or "no", as the log lines write a flag. */
inline const char* yesNo (bool value) noexcept { return value ? "yes" : "no"; }
