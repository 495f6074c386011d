#include "ProgramBrowser.h"
#include "ProgramStart.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace auth
{
namespace
{
/** The programs started and not yet seen to end. Asking a finished one
    whether it has ended collects its exit, so none is left behind as a
    zombie. */
class StartedPrograms
{
public:
    bool start (const std::string& program, const std::string& url)
    {
        if (! juce::File::isAbsolutePath (program) || ! juce::File (program).existsAsFile())
            return false;

        // Started without copying the host's process: a copy holds the
        // message thread's page faults for as long as it takes.
        auto started = platform::StartedProgram::start (program, { url });
        if (started == nullptr)
            return false;

        const std::lock_guard<std::mutex> lock (mutex);
        running.erase (std::remove_if (running.begin(), running.end(),
                                       [] (const auto& p) { return p->hasEnded(); }),
                       running.end());
        running.push_back (std::move (started));
        return true;
    }

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<platform::StartedProgram>> running;
};

StartedPrograms& startedPrograms()
{
    static StartedPrograms programs;
    return programs;
}
} // namespace

BrowserLauncher programAsBrowser (std::string programPath)
{
    return [program = std::move (programPath)] (const std::string& url)
    {
        return startedPrograms().start (program, url);
    };
}
} // namespace auth
