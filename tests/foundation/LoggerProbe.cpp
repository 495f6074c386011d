// Writes log lines the way the plug-in does, from several threads, so the
// tests can look at the file a whole process leaves behind. Arguments: the
// threads, the lines per thread and, optionally, one more line to log or
// "--wait-for=" and a file whose appearance starts the threads, so that
// probes started one after the other write at the same time.

#include "Logger.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

int main (int argc, char** argv)
{
    const int threads = argc > 1 ? std::atoi (argv[1]) : 1;
    const int linesPerThread = argc > 2 ? std::atoi (argv[2]) : 1;

    constexpr const char* waitFor = "--wait-for=";
    if (argc > 3 && std::strncmp (argv[3], waitFor, std::strlen (waitFor)) == 0)
    {
        Logger::getInstance();   // its first line tells the test this probe is up
        const std::filesystem::path go (argv[3] + std::strlen (waitFor));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        std::error_code error;
        while (! std::filesystem::exists (go, error) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    else if (argc > 3)
    {
        // A line of the caller's own, written first, as it is given.
        Logger::getInstance().info (argv[3]);
    }

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([t, linesPerThread]
        {
            for (int i = 0; i < linesPerThread; ++i)
                Logger::getInstance().info ("probe thread " + std::to_string (t) + " line " + std::to_string (i));
        });

    for (auto& w : workers)
        w.join();

    Logger::getInstance().warn ("two\nlines");
    return 0;
}
