#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace authtests
{
/** Debian's Chromium, headless, opening one address and printing the DOM of
    the page it ends on. Each run has a profile folder of its own; the
    process is ended and the folder deleted when this goes, whatever
    happened. open() from any thread (the sign-in starts the browser on a
    thread of its own); the rest on the message thread (it runs the message
    loop while it waits). */
class HeadlessChromium
{
public:
    static constexpr const char* program = "/usr/bin/chromium";

    static bool isInstalled();

    HeadlessChromium();
    ~HeadlessChromium();

    /** Starts Chromium on the address and returns at once. */
    bool open (const std::string& url);

    /** Runs the message loop until Chromium ended, at most the time given,
        and gives what it printed; empty when it did not end in time (it is
        then ended). */
    std::string waitForDumpedDom (std::chrono::milliseconds timeout);

private:
    /** With mutex held. */
    void end();

    juce::File profileFolder;
    std::mutex mutex;
    std::unique_ptr<juce::ChildProcess> process;

    JUCE_DECLARE_NON_COPYABLE (HeadlessChromium)
};
} // namespace authtests
