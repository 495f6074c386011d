#include "ProgramStart.h"

#include <windows.h>

#include "WideText.h"

namespace platform
{
namespace
{
/** One argument as the C runtime's command-line reader splits it back out:
    within quotes, a run of backslashes is literal unless a quote follows it,
    where each backslash is doubled and the quote escaped. */
std::wstring quotedArgument (const std::wstring& argument)
{
    if (! argument.empty() && argument.find_first_of (L" \t\n\v\"") == std::wstring::npos)
        return argument;

    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const auto c : argument)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }

        quoted.append (c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }

    // The closing quote must not be escaped by the argument's own last backslashes.
    quoted.append (backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}
} // namespace

std::unique_ptr<StartedProgram> StartedProgram::start (const std::string& programPath,
                                                       const std::vector<std::string>& arguments) noexcept
{
    try
    {
        const auto program = win32::widen (programPath);
        if (program.empty())
            return nullptr;

        // The program's own name is read up to its closing quote; a path holds no quote.
        std::wstring commandLine = L"\"" + program + L"\"";
        for (const auto& argument : arguments)
            commandLine += L" " + quotedArgument (win32::widen (argument));

        STARTUPINFOW startup {};
        startup.cb = sizeof (startup);
        PROCESS_INFORMATION started {};

        // No handle of the host's is inherited; a console program gets a
        // console of its own that no window shows, so its output goes nowhere.
        if (! CreateProcessW (program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                              nullptr, nullptr, &startup, &started))
            return nullptr;

        CloseHandle (started.hThread);
        return std::unique_ptr<StartedProgram> (new StartedProgram (reinterpret_cast<std::intptr_t> (started.hProcess)));
    }
    catch (...)
    {
        return nullptr;
    }
}

StartedProgram::StartedProgram (std::intptr_t nativeProcess) noexcept
    : process (nativeProcess)
{
}

StartedProgram::~StartedProgram()
{
    CloseHandle (reinterpret_cast<HANDLE> (process));
}

bool StartedProgram::hasEnded() noexcept
{
    if (! ended)
        ended = WaitForSingleObject (reinterpret_cast<HANDLE> (process), 0) != WAIT_TIMEOUT;
    return ended;
}
} // namespace platform
