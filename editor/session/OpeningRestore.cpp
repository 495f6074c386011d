#include "OpeningRestore.h"

#include "Logger.h"

OpeningRestore::OpeningRestore (const ProcessSession& processSession, std::shared_ptr<auth::TokenStore> credentialStore,
                                std::shared_ptr<CredentialLocking> credentialLocking, std::shared_ptr<SessionClock> sessionClock)
    : store (std::move (credentialStore)),
      locking (std::move (credentialLocking)),
      clock (std::move (sessionClock)),
      now (clock->nowMs() / 1000)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto fromProcess = auth::restoreFromProcess (processSession, now);
    if (fromProcess.session.has_value())
    {
        finish (std::move (*fromProcess.session));
        return;
    }

    expected = std::move (fromProcess.expected);
    toRead = auth::providersToRead (expected);
    readNext();
}

OpeningRestore::~OpeningRestore()
{
    JUCE_ASSERT_MESSAGE_THREAD
    aliveFlag->store (false);
}

std::unique_ptr<OpeningRestore> OpeningRestore::answered (const auth::RestoredSession& restored)
{
    std::unique_ptr<OpeningRestore> restore (new OpeningRestore());
    restore->answer = restored;
    return restore;
}

void OpeningRestore::whenAnswered (Answered answered)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (answer.has_value())
        answered (*answer);
    else
        onAnswer = std::move (answered);
}

void OpeningRestore::readNext()
{
    if (nextToRead == toRead.size())
    {
        finish ({});
        return;
    }

    const auto provider = toRead[nextToRead++];

    // Decided unless the step says the provider has no record: a step that
    // threw leaves the editor signed out, as a store that does not answer.
    auto decided = std::make_shared<std::optional<auth::RestoredSession>> (auth::RestoredSession {});

    locking->runUnlocked (provider,
                          [decided, provider, store = store, locking = locking, now = now, expected = expected] (const CredentialLocking::Held&)
                          {
                              *decided = auth::restoreFromRecord (*store, provider, now, expected,
                                                                  [&locking] (OAuthProvider p, const std::function<void()>& fn)
                                                                  { return locking->ifUnlocked (p, fn); });
                          },
                          clock,
                          ifAlive (aliveFlag, [this, decided]
                          {
                              if (decided->has_value())
                                  finish (std::move (**decided));
                              else
                                  readNext();
                          }));
}

void OpeningRestore::finish (auth::RestoredSession restored)
{
    auto& log = Logger::getInstance();
    if (restored.restored)
        log.info ("User has valid Keychain session, skipping login screen");
    else
        log.info ("Login expired or not found, showing login screen");

    answer = std::move (restored);
    if (auto answered = std::exchange (onAnswer, {}))
        answered (*answer);
}
