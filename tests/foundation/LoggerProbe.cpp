// Writes log lines the way the plug-in does, from several threads, so the
// tests can look at the file a whole process leaves behind. Arguments: the
// threads, the lines per thread and, optionally, one more line to log.

#include "Logger.h"

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main (int argc, char** argv)
{
    const int threads = argc > 1 ? std::atoi (argv[1]) : 1;
    const int linesPerThread = argc > 2 ? std::atoi (argv[2]) : 1;

    // A line of the caller's own, written first, as it is given.
    if (argc > 3)
        Logger::getInstance().info (argv[3]);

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
