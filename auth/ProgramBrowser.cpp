#include "ProgramBrowser.h"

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
    whether it runs collects its exit, so none is left behind as a zombie. */
class StartedPrograms
{
public:
    bool start (const std::string& program, const std::string& url)
    {
        if (! juce::File::isAbsolutePath (program) || ! juce::File (program).existsAsFile())
            return false;

        auto child = std::make_unique<juce::ChildProcess>();
        // No stream wanted: its output goes to nowhere rather than to a pipe
        // nobody reads.
        if (! child->start (juce::StringArray { juce::String (program), juce::String (url) }, 0))
            return false;

        const std::lock_guard<std::mutex> lock (mutex);
        running.erase (std::remove_if (running.begin(), running.end(),
                                       [] (const auto& p) { return ! p->isRunning(); }),
                       running.end());
        running.push_back (std::move (child));
        return true;
    }

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<juce::ChildProcess>> running;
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
