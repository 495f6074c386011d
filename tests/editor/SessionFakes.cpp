/*
 * In-memory fakes that session tests put in place of the token store, the dialog service, an OAuth
 * provider, the session clock and the backend. The store and the dialogs record each call and fail
 * or answer as the test scripts them. The provider holds sign-ins until answer() is called, and
 * answers refreshes from a queue or holds them. ManualClock runs delayed calls only when advance()
 * moves its time, and runs posted calls only when asked. GatedStore wraps another store and makes
 * its reads wait on a gate, recording which threads read. ScriptedBackend queues initialisations
 * until the test calls succeed() or fail().
 */
#include "SessionFakes.h"

#include "ModuleThreads.h"
#include "UnixClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace sessiontest
{
// A counter of 0 never fails. A positive count fails that many calls, counting down, so 2 means
// fail, fail, then succeed. A negative count fails every call and is never counted down.
bool MemoryTokenStore::failsNow (int& remaining)
{
    if (remaining == 0)
        return false;
    if (remaining > 0)
        --remaining;
    return true;
}

bool MemoryTokenStore::saveToken (const OAuthResult& result, OAuthProvider provider)
{
    // A failed or token-less result is refused before it is counted, locked or scripted to fail.
    if (! result.success || result.accessToken.empty())
        return false;

    // The counter is bumped before the scripted failure, so saves that fail are counted too.
    ++saves;
    const std::scoped_lock lock (mutex);
    if (failsNow (failing.saves))
        return false;

    // The record is stamped with the current Unix time.
    records.byProvider[provider] = auth::storedTokenOf (result, provider, auth::currentUnixSeconds());
    return true;
}

auth::TokenRead MemoryTokenStore::readToken (OAuthProvider provider)
{
    ++reads;
    const std::scoped_lock lock (mutex);
    auth::TokenRead read;
    // A scripted read failure comes first, so a torn-read count is not spent while reads are
    // failing.
    if (failsNow (failing.reads))
    {
        read.answer = auth::TokenRead::Answer::failed;
        return read;
    }

    if (failsNow (tornReads))
    {
        // A torn read carries no record.
        read.torn = true;
        return read;
    }

    // A provider with no record leaves the read at its default answer, with no record.
    if (const auto found = records.byProvider.find (provider); found != records.byProvider.end())
    {
        read.answer = auth::TokenRead::Answer::found;
        read.record = found->second;
    }
    return read;
}

bool MemoryTokenStore::deleteToken (OAuthProvider provider)
{
    // Deletes are counted even when scripted to fail.
    ++deletes;
    const std::scoped_lock lock (mutex);
    if (failsNow (failing.deletes))
        return false;

    records.byProvider.erase (provider);
    return true;
}

// Each Records accessor takes the mutex only for the one map call it makes.
StoredToken& MemoryTokenStore::Records::operator[] (OAuthProvider provider)
{
    const std::scoped_lock lock (mutex);
    return byProvider[provider];
}

std::size_t MemoryTokenStore::Records::count (OAuthProvider provider) const
{
    const std::scoped_lock lock (mutex);
    return byProvider.count (provider);
}

bool MemoryTokenStore::Records::empty() const
{
    const std::scoped_lock lock (mutex);
    return byProvider.empty();
}

std::size_t MemoryTokenStore::Records::erase (OAuthProvider provider)
{
    const std::scoped_lock lock (mutex);
    return byProvider.erase (provider);
}

void MemoryTokenStore::Records::clear()
{
    const std::scoped_lock lock (mutex);
    byProvider.clear();
}

// A successful answer with both tokens replaced and no user id, the shape of a refresh that
// rotates its tokens.
OAuthResult rotatedTo (const std::string& accessToken, const std::string& refreshToken)
{
    auto answer = signedInAs (accessToken);
    answer.userId.clear();
    answer.refreshToken = refreshToken;
    return answer;
}

// While one of these objects lives, module threads refuse to start; the destructor lifts the
// refusal.
NoModuleThreads::NoModuleThreads()  { backend::ModuleThreads::getInstance().setRefusingStartsForTesting (true); }
NoModuleThreads::~NoModuleThreads() { backend::ModuleThreads::getInstance().setRefusingStartsForTesting (false); }


//==============================================================================
void AnsweredDialogs::showMessage (Icon icon, const juce::String& title, const juce::String& message)
{
    // A message box has only OK and its result 0, and no callback. Calling answerLast on it
    // therefore fails with "box already answered".
    Shown entry;
    entry.box = { icon, title.toStdString(), message.toStdString(), { "OK" } };
    entry.results = { 0 };
    shown.push_back (std::move (entry));
}

void AnsweredDialogs::askChoice (Icon icon, const juce::String& title, const juce::String& message,
                                 const std::vector<Button>& buttons, std::function<void (int)> onResult)
{
    Shown entry;
    entry.box = { icon, title.toStdString(), message.toStdString(), {} };
    entry.onResult = std::move (onResult);
    // Button texts and results are kept in parallel, so answerLast(i) delivers buttons[i].result.
    for (const auto& button : buttons)
    {
        entry.box.buttons.push_back (button.text.toStdString());
        entry.results.push_back (button.result);
    }
    shown.push_back (std::move (entry));
}

ui::DialogService::FormId AnsweredDialogs::askForm (const Form& form, std::function<void (const FormAnswer&)> onAnswer)
{
    std::vector<Button> buttons (form.buttons.begin(), form.buttons.end());
    // The answer is built when the box is answered, from whatever typed and picked hold at that
    // moment.
    askChoice (form.icon, form.title, form.message, buttons, [this, onAnswer] (int result)
    {
        FormAnswer answer;
        answer.result = result;
        answer.texts = typed;
        answer.choices = picked;
        if (onAnswer)
            onAnswer (answer);
    });
    // The id is the box's position counted from 1: the first box shown gets 1. closeForm turns it
    // back into an index.
    return static_cast<FormId> (shown.size());
}

void AnsweredDialogs::closeForm (FormId id)
{
    // Ids outside 1 to the number of boxes shown are ignored.
    if (id > 0 && static_cast<size_t> (id) <= shown.size())
        close (shown[static_cast<size_t> (id) - 1]);
}

void AnsweredDialogs::chooseFilesToOpen (const juce::String& title, const juce::File&,
                                         std::function<void (const juce::Array<juce::File>&)> onChosen)
{
    // Open hands over chosenFiles, and Cancel hands over an empty array.
    askChoice (Icon::none, title, {}, { { "Cancel", 0 }, { "Open", 1 } }, [this, onChosen] (int result)
    {
        onChosen (result != 0 ? chosenFiles : juce::Array<juce::File>());
    });
}

void AnsweredDialogs::chooseFileToSave (const juce::String& title, const juce::File&, std::function<void (const juce::File&)> onChosen)
{
    askChoice (Icon::none, title, {}, { { "Cancel", 0 }, { "Save", 1 } }, [this, onChosen] (int result)
    {
        // Save hands over the first chosen file, or an empty File when nothing was chosen or
        // Cancel was pressed.
        onChosen (result != 0 && ! chosenFiles.isEmpty() ? chosenFiles.getFirst() : juce::File());
    });
}

void AnsweredDialogs::openUrl (const juce::String& url)
{
    opened.push_back (url.toStdString());
}

void AnsweredDialogs::closeAll()
{
    // Like the real service: nothing shown so far answers any more.
    for (auto& entry : shown)
        close (entry);
}

// Closing twice does nothing. The callback moves into dropped, so it is never called, yet it is
// kept rather than destroyed.
void AnsweredDialogs::close (Shown& entry)
{
    if (entry.closed)
        return;
    entry.closed = true;
    entry.dropped = std::exchange (entry.onResult, {});
}

void AnsweredDialogs::answerLast (int buttonIndex)
{
    ASSERT_FALSE (shown.empty());
    auto& last = shown.back();
    // The callback is taken out before it runs, so a second answer to the same box, or an answer
    // to a closed box, fails.
    auto callback = std::exchange (last.onResult, {});
    ASSERT_TRUE (callback) << "box already answered";
    ASSERT_LT (static_cast<size_t> (buttonIndex), last.results.size());
    callback (last.results[static_cast<size_t> (buttonIndex)]);
}

// Gives the index of the newest box with that title, or -1 when there is none.
int AnsweredDialogs::lastTitled (const std::string& title) const
{
    for (auto i = static_cast<int> (shown.size()) - 1; i >= 0; --i)
        if (shown[static_cast<size_t> (i)].box.title == title)
            return i;
    return -1;
}

//==============================================================================
void ScriptedProvider::authenticate (std::function<void (const OAuthResult&)> callback)
{
    ++authenticateCalls;
    // Holds the callback until answer() is called. A second sign-in replaces the earlier one that
    // was still waiting.
    pending = std::move (callback);
}

void ScriptedProvider::refreshAccessToken (const std::string& refreshToken, std::function<void (const OAuthResult&)> callback)
{
    // Every refresh token is recorded, including ones that are held.
    refreshTokensSeen.push_back (refreshToken);
    if (holdRefreshes)
    {
        heldRefreshes.push_back (std::move (callback));
        return;
    }

    // With nothing scripted, the refresh fails with "no answer scripted". Answers are delivered
    // synchronously, inside this call.
    auto next = failedWith ("no answer scripted");
    if (! refreshAnswers.empty())
    {
        next = refreshAnswers.front();
        refreshAnswers.erase (refreshAnswers.begin());
    }
    callback (next);
}

void ScriptedProvider::answer (const OAuthResult& result)
{
    ASSERT_TRUE (pending) << "no sign-in waits";
    // pending is cleared before the callback runs, so the callback may start another sign-in.
    auto callback = std::exchange (pending, {});
    callback (result);
}

void ScriptedProvider::answerHeldRefresh (const OAuthResult& result)
{
    ASSERT_FALSE (heldRefreshes.empty()) << "no refresh waits";
    // Held refreshes are answered first in, first out.
    auto callback = std::move (heldRefreshes.front());
    heldRefreshes.pop_front();
    callback (result);
}

OAuthResult failedWith (const std::string& text, bool refusedForGood)
{
    OAuthResult result;
    result.errorMessage = text;
    result.refusedForGood = refusedForGood;
    return result;
}

OAuthResult offlineFailure()
{
    auto result = failedWith ("Token refresh failed: HTTP POST failed");
    // Marked as unanswered, the way a request that never reached the server would be.
    result.unanswered = true;
    return result;
}

// Fixed identity: user "user-7", refresh token "refresh-7", expiring in 3600 seconds.
OAuthResult signedInAs (const std::string& token, const std::string& email)
{
    OAuthResult result;
    result.success = true;
    result.userId = "user-7";
    result.email = email;
    result.accessToken = token;
    result.refreshToken = "refresh-7";
    result.expiresIn = 3600;
    return result;
}

//==============================================================================
namespace
{
// Destroying this handle empties the shared function. The cancelled call stays queued but does
// nothing when it comes due, and pendingDelayed no longer counts it.
class ManualPending final : public SessionClock::Pending
{
public:
    explicit ManualPending (std::shared_ptr<std::function<void()>> c) : call (std::move (c)) {}
    ~ManualPending() override { *call = nullptr; }

private:
    std::shared_ptr<std::function<void()>> call;
};
} // namespace

std::unique_ptr<SessionClock::Pending> ManualClock::callAfter (int delayMs, std::function<void()> fn)
{
    auto call = std::make_shared<std::function<void()>> (std::move (fn));
    // The call is due at now + delayMs; for example, at now 100 a 50 ms delay comes due at 150.
    delayed.emplace (now + delayMs, call);
    return std::make_unique<ManualPending> (std::move (call));
}

int ManualClock::pendingDelayed() const
{
    return (int) std::count_if (delayed.begin(), delayed.end(), [] (const auto& entry) { return *entry.second != nullptr; });
}

void ManualClock::post (std::function<void()> fn)
{
    // posted is locked, so other threads can post while runPosted drains it on the calling thread.
    const std::scoped_lock lock (postedMutex);
    posted.push_back (std::move (fn));
}

void ManualClock::runPosted()
{
    for (;;)
    {
        std::function<void()> next;
        {
            // One call is popped under the lock and run outside it, so a call that posts more sees
            // that work run in this same loop.
            const std::scoped_lock lock (postedMutex);
            if (posted.empty())
                return;
            next = std::move (posted.front());
            posted.pop_front();
        }
        next();
    }
}

auth::TokenRead GatedStore::readToken (OAuthProvider provider)
{
    {
        const std::scoped_lock lock (mutex);
        readThreads.push_back (std::this_thread::get_id());
    }
    // With an empty gatedOnly every provider is gated. The read waits at most two seconds on the
    // gate, then goes to the wrapped store.
    if (gatedOnly.empty() || gatedOnly.count (provider) != 0)
        gate.wait_for (std::chrono::seconds (2));
    return behind->readToken (provider);
}

std::vector<std::thread::id> GatedStore::threadsOfReads()
{
    const std::scoped_lock lock (mutex);
    return readThreads;
}

bool ManualClock::runPostedUntil (const std::function<bool()>& condition)
{
    // Keeps running posted calls and checking the condition every millisecond, for at most ten
    // seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    for (;;)
    {
        runPosted();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

void ManualClock::advance (int ms)
{
    now += ms;
    // Runs every delayed call due at or before the new time. Advancing by 20 from 0 runs a call
    // due at 10 but not one due at 30. Each function is emptied before it runs, so a handle
    // destroyed later changes nothing.
    while (! delayed.empty() && delayed.begin()->first <= now)
    {
        auto next = std::exchange (*delayed.begin()->second, {});
        delayed.erase (delayed.begin());
        if (next)
            next();
    }
    // Work posted by the delayed calls runs before advance() returns.
    runPosted();
}

//==============================================================================
void ScriptedBackend::initializeUser (const std::string& provider, const std::string& token, const std::string& email,
                                      std::function<void (const backend::InitializeResponse&)> onSuccess,
                                      std::function<void (const backend::ErrorResponse&)> onError)
{
    tokensSeen.push_back (token);
    // The initialisation waits until succeed() or fail() answers it; queued ones are answered in
    // arrival order.
    waiting.push_back ({ provider, token, email, std::move (onSuccess), std::move (onError) });
}

void ScriptedBackend::sendVerificationEmail (const std::string&, const std::string&, const std::string&, const std::string&,
                                             std::function<void (bool)> onSuccess,
                                             std::function<void (const backend::ErrorResponse&)>)
{
    // Every verification email succeeds at once and is counted.
    ++verificationEmails;
    onSuccess (true);
}

void ScriptedBackend::succeed (const backend::InitializeResponse& response)
{
    ASSERT_FALSE (waiting.empty()) << "no initialisation waits";
    auto next = std::move (waiting.front());
    waiting.pop_front();
    next.onSuccess (response);
}

void ScriptedBackend::fail (int status, const std::string& message)
{
    ASSERT_FALSE (waiting.empty()) << "no initialisation waits";
    auto next = std::move (waiting.front());
    waiting.pop_front();
    // The error response is built from the message and the status, for example 401 and
    // "Unauthorized".
    next.onError ({ message, status });
}

// A verified, active user on the free tier, with the id "backend-user".
backend::InitializeResponse verifiedUser()
{
    backend::InitializeResponse response;
    response.userId = "backend-user";
    response.status = "active";
    response.verified = true;
    response.tier = "free";
    return response;
}
} // namespace sessiontest
