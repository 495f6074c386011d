#include "HeadlessChromium.h"

#include "MessagePump.h"

namespace authtests
{
bool HeadlessChromium::isInstalled()
{
    return juce::File (program).existsAsFile();
}

HeadlessChromium::HeadlessChromium()
    : profileFolder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("quillmere-chromium-profile-", {}, false))
{
    profileFolder.createDirectory();
}

HeadlessChromium::~HeadlessChromium()
{
    {
        const std::scoped_lock lock (mutex);
        end();
    }
    profileFolder.deleteRecursively();
}

bool HeadlessChromium::open (const std::string& url)
{
    const std::scoped_lock lock (mutex);
    end();
    process = std::make_unique<juce::ChildProcess>();
    // Its log lines go to stderr, which stays out; stdout is the DOM alone.
    return process->start (juce::StringArray { program,
                                               "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                                               "--no-first-run", "--disable-background-networking",
                                               "--disable-component-update", "--disable-sync",
                                               "--user-data-dir=" + profileFolder.getFullPathName(),
                                               "--dump-dom", juce::String (url) },
                           juce::ChildProcess::wantStdOut);
}

std::string HeadlessChromium::waitForDumpedDom (std::chrono::milliseconds timeout)
{
    // Opened by the sign-in on a thread of its own, perhaps not yet.
    const auto ended = testsupport::pumpUntil ([this]
    {
        const std::scoped_lock lock (mutex);
        return process != nullptr && ! process->isRunning();
    }, timeout);

    const std::scoped_lock lock (mutex);
    if (! ended)
    {
        end();
        return {};
    }

    // Read once it ended: a result page is far smaller than what the pipe holds.
    std::string printed;
    char chunk[4096];
    for (;;)
    {
        const auto count = process->readProcessOutput (chunk, sizeof (chunk));
        if (count <= 0)
            break;
        printed.append (chunk, static_cast<std::size_t> (count));
    }
    return printed;
}

void HeadlessChromium::end()
{
    if (process == nullptr)
        return;
    if (process->isRunning())
    {
        process->kill();
        process->waitForProcessToFinish (10000);
    }
    process.reset();
}
} // namespace authtests
