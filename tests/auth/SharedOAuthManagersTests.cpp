/*
 * Runs the probe program as a child process whose TEMP points at a fresh folder, then reads the
 * log it left there. These tests check that the four shared OAuth managers are each created once,
 * in order, and destroyed in reverse before the logger shuts down. They also cover an exit while
 * the Discord secret load is held. A last test runs in this process and checks that
 * createFallbackProviders fills only the empty provider slots and logs which ones.
 */
#include "Logger.h"
#include "LogReader.h"
#include "SharedOAuthManagers.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace
{
using testsupport::LogReader;
using testsupport::logLinesOf;
using testsupport::TempFolder;

// Keeps the log order. A line that contains two of the texts is added once for each.
std::vector<std::string> linesWith (const std::vector<std::string>& lines, std::initializer_list<const char*> texts)
{
    std::vector<std::string> found;
    for (const auto& line : lines)
        for (const auto* text : texts)
            if (line.find (text) != std::string::npos)
                found.push_back (line);
    return found;
}

/** The log a process leaves behind that takes the shared providers and ends
    (SharedProvidersProbe.cpp), run with args; its exit code in exitCode. */
std::vector<std::string> probeLog (const juce::StringArray& args, juce::uint32& exitCode)
{
    // If the folder cannot be made, no lines come back, and the callers' expectations report that.
    const TempFolder folder;
    if (! folder.root.createDirectory())
        return {};

    // The probe inherits TEMP and writes its log there; this process's TEMP
    // is put back at once, as later tests of the same run read their logs
    // from it.
    const auto setTemp = [] (const std::string& value)
    {
       #if JUCE_WINDOWS
        _putenv_s ("TEMP", value.c_str());
       #else
        if (value.empty())
            unsetenv ("TEMP");
        else
            setenv ("TEMP", value.c_str(), 1);
       #endif
    };
    // Copied into a string before TEMP is changed, because the pointer getenv returns may not stay
    // valid after setenv or _putenv_s. Null becomes empty, and setTemp then unsets the variable.
    const auto* previous = std::getenv ("TEMP");
    const std::string previousTemp = previous != nullptr ? previous : "";
    setTemp (folder.root.getFullPathName().toStdString());

    juce::ChildProcess probe;
    auto command = juce::StringArray { SHARED_PROVIDERS_PROBE_PATH };
    command.addArray (args);
    const bool started = probe.start (command, 0);
    // Put back straight after start, whether or not the probe started, so only the child sees the
    // temporary folder.
    setTemp (previousTemp);
    if (! started || ! probe.waitForProcessToFinish (60000))
    {
        ADD_FAILURE() << "the probe did not start or did not end";
        return {};
    }
    // Only set when the probe ran to its end. The callers start from 99 so that a failed run never
    // reads as 0.
    exitCode = probe.getExitCode();
    return logLinesOf (folder.root.getChildFile ("quillmere.log").loadFileAsString().toStdString());
}

TEST (SharedOAuthManagers, AreCreatedOnceInOrderAndDestroyedInReverseBeforeTheLogger)
{
    juce::uint32 exitCode = 99;
    const auto lines = probeLog ({}, exitCode);
    // The probe returns 0 only if both calls gave the same four non-null managers of the right
    // provider types. It returns 1 if they did not and 2 if its threads did not drain.
    EXPECT_EQ (exitCode, 0u) << "the two calls must hand out the same four objects";

    EXPECT_EQ (linesWith (lines, { "Creating process-level singleton" }), (std::vector<std::string> {
        "[INFO ] Creating process-level singleton Google OAuth manager",
        "[INFO ] Creating process-level singleton GitHub OAuth manager",
        "[INFO ] Creating process-level singleton Discord OAuth manager",
        "[INFO ] Creating process-level singleton Microsoft OAuth manager" }));

    // Creation goes Google, GitHub, Discord, Microsoft, and destruction is the reverse. The logger
    // shutdown line must come after every destructor.
    EXPECT_EQ (linesWith (lines, { "OAuth constructor", "destructor finished", "=== Logger shutdown ===" }),
               (std::vector<std::string> {
                   "[INFO ] GoogleOAuth constructor",
                   "[INFO ] GitHubOAuth constructor",
                   "[INFO ] DiscordOAuth constructor",
                   "[INFO ] MicrosoftOAuth constructor",
                   "[INFO ] MicrosoftOAuth destructor finished",
                   "[INFO ] DiscordOAuth destructor finished",
                   "[INFO ] GitHubOAuth destructor finished",
                   "[INFO ] GoogleOAuth destructor finished",
                   "[INFO ] === Logger shutdown ===" }));
}

TEST (SharedOAuthManagers, GoAtAProcessExitWithoutTheModulesEndWaitingForNoSecretLoad)
{
    // A host that exits without the module's exit entry point while the
    // Discord provider's secret load is held in the store: the providers go
    // with the statics, where nothing may wait.
    juce::uint32 exitCode = 99;
    // Here the probe returns 3 if the Discord secret read never became held.
    const auto lines = probeLog ({ "--exit-while-the-discord-secret-loads" }, exitCode);
    EXPECT_EQ (exitCode, 0u);

    EXPECT_EQ (linesWith (lines, { "DiscordOAuth destructor", "Discord client secret" }), (std::vector<std::string> {
        "[INFO ] DiscordOAuth destructor called",
        "[INFO ] DiscordOAuth destructor finished" }));
    // Guards lines.back(), which must not be called on an empty vector.
    ASSERT_FALSE (lines.empty());
    EXPECT_EQ (lines.back(), "[INFO ] === Logger shutdown ===");
}

TEST (SharedOAuthManagers, FallbacksFillOnlyTheMissingProvidersAndSayWhich)
{
    // Two of the four slots are filled first; the other two stay null for the fallback to fill.
    SharedOAuthManagers providers;
    providers.githubOAuth = createOAuthManager (OAuthProvider::github);
    providers.microsoftOAuth = createOAuthManager (OAuthProvider::microsoft);
    const auto github = providers.githubOAuth;
    const auto microsoft = providers.microsoftOAuth;

    const LogReader log;
    auth::createFallbackProviders (providers);

    ASSERT_NE (providers.googleOAuth, nullptr);
    ASSERT_NE (providers.discordOAuth, nullptr);
    EXPECT_EQ (providers.googleOAuth->getProviderType(), OAuthProvider::google);
    EXPECT_EQ (providers.discordOAuth->getProviderType(), OAuthProvider::discord);
    // The same pointers as before, so the fallback left the filled slots alone.
    EXPECT_EQ (providers.githubOAuth, github);
    EXPECT_EQ (providers.microsoftOAuth, microsoft);

    // One line per provider, in the order Google, GitHub, Discord, Microsoft.
    EXPECT_EQ (linesWith (log.lines(), { "fallback", "Using shared" }), (std::vector<std::string> {
        "[INFO ] Creating fallback Google OAuth manager (no shared manager provided)",
        "[INFO ] Using shared GitHub OAuth manager from controller",
        "[INFO ] Creating fallback Discord OAuth manager (no shared manager provided)",
        "[INFO ] Using shared Microsoft OAuth manager from controller" }));
}
} // namespace
