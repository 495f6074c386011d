/*
 * Ends the session's process-wide work at module exit, in a fixed order. Provider answers that
 * arrive by answersBy are delivered first. Refresh flights and provider completions are then
 * dropped, credential steps and file writes get until stepsBy, and delayed calls are cancelled
 * last.
 */
#include "SessionModuleEnd.h"

#include "CredentialLocking.h"
#include "ProviderRequests.h"
#include "RefreshFlights.h"
#include "SessionClock.h"
#include "SessionFileWriting.h"

#include <juce_events/juce_events.h>

void endSessionStepsAtModuleEnd (std::chrono::steady_clock::time_point answersBy,
                                 std::chrono::steady_clock::time_point stepsBy)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auth::ProviderRequests::deliverAtModuleEnd (answersBy);
    RefreshFlights::forProcess().endAtModuleEnd();
    auth::ProviderRequests::dropAllAtModuleEnd();
    CredentialLocking::endAtModuleEnd (stepsBy);
    SessionFileWriting::endAtModuleEnd (stepsBy);
    SessionClock::cancelPendingAtModuleEnd();
}
