// Writes log lines the way the plug-in does, from several threads, so the
// tests can look at the file a whole process leaves behind.

#include "Logger.h"

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main (int argc, char** argv)
{
    const int threads = argc > 1 ? std::atoi (argv[1]) : 1;
    const int linesPerThread = argc > 2 ? std::atoi (argv[2]) : 1;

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
