// Started by the program-start tests: waits until its release file exists,
// then writes the arguments it was given after the first two into its output
// file, each ended by a zero byte, and ends. It writes to its standard output
// and error too, which must go nowhere.
// Usage: started_program_probe <output file> <release file> [argument...]

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
 #include <windows.h>
 #include <shellapi.h>
#endif

namespace
{
/** The arguments as UTF-8. On Windows the runtime's own argv is in the
    system's code page; the wide command line, split by the system's reader,
    has every character. */
std::vector<std::string> argumentsOf (int argc, char** argv)
{
#ifdef _WIN32
    (void) argc;
    (void) argv;
    std::vector<std::string> arguments;
    int count = 0;
    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 0; i < count; ++i)
        {
            const auto size = WideCharToMultiByte (CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            std::string text (static_cast<size_t> (size > 0 ? size : 1), '\0');
            if (size > 0)
                WideCharToMultiByte (CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
            text.pop_back();
            arguments.push_back (std::move (text));
        }
        LocalFree (wide);
    }
    return arguments;
#else
    return { argv, argv + argc };
#endif
}

bool exists (const char* path)
{
    if (auto* file = std::fopen (path, "rb"))
    {
        std::fclose (file);
        return true;
    }
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    const auto arguments = argumentsOf (argc, argv);
    if (arguments.size() < 3)
        return 2;

    std::puts ("started_program_probe: standard output");
    std::fputs ("started_program_probe: standard error\n", stderr);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (! exists (arguments[2].c_str()))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return 3;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    // Written under another name and renamed: the test reads it whole or not at all.
    const auto partial = arguments[1] + ".partial";
    auto* out = std::fopen (partial.c_str(), "wb");
    if (out == nullptr)
        return 4;
    for (size_t i = 3; i < arguments.size(); ++i)
        std::fwrite (arguments[i].c_str(), 1, arguments[i].size() + 1, out);
    if (std::fclose (out) != 0 || std::rename (partial.c_str(), arguments[1].c_str()) != 0)
        return 5;
    return 0;
}
