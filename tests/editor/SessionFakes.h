#pragma once

#include "CredentialLocking.h"
#include "DialogService.h"
#include "OAuthManager.h"
#include "SessionBackend.h"
#include "SessionClock.h"
#include "SessionFileWriting.h"
#include "SessionView.h"
#include "TokenStore.h"

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

/** Stand-ins for what a session talks to, kept in memory and answered by the
    test: no window, no network, no wait. */
namespace sessiontest
{
/** Credentials kept in memory, per provider, in a store that can fail as a
    real one does: a read that gets no answer, a save or a deletion refused,
    a record read while another process saves it in parts (torn).

    Safe from the steps' threads as the real store is: the session calls it
    from several credentials' threads at once. Its calls and every member of
    records take one lock, and the counters are atomic. The test itself sets
    failing and tornReads, and reads or changes a record reached through
    records[...], only while no step runs. */
class MemoryTokenStore final : public auth::TokenStore
{
public:
    bool saveToken (const OAuthResult& result, OAuthProvider provider) override;
    auth::TokenRead readToken (OAuthProvider provider) override;
    bool deleteToken (OAuthProvider provider) override;

    /** The stored records, by provider, with the few members of a map the
        tests use. */
    class Records
    {
    public:
        explicit Records (std::mutex& storeMutex) : mutex (storeMutex) {}

        StoredToken& operator[] (OAuthProvider provider);
        std::size_t count (OAuthProvider provider) const;
        bool empty() const;
        std::size_t erase (OAuthProvider provider);
        void clear();

    private:
        friend class MemoryTokenStore;
        std::mutex& mutex;
        std::map<OAuthProvider, StoredToken> byProvider;     // under mutex
    };

private:
    mutable std::mutex mutex;

public:
    Records records { mutex };

    /** How many of the next calls of each kind fail; a negative number:
        every one from now on. */
    struct Failing
    {
        int reads = 0;
        int saves = 0;
        int deletes = 0;
    };
    Failing failing;

    /** How many of the next reads answer none with torn set, whatever is
        stored; a negative number: every one from now on. */
    int tornReads = 0;

    /** The calls made of each kind, failed ones included. */
    std::atomic<int> reads { 0 }, saves { 0 }, deletes { 0 };

private:
    static bool failsNow (int& remaining);
};

/** Records each box, question, file chooser and page opened; the test
    answers them. A file chooser is a box with the buttons "Cancel" and
    "Open" or "Save", which hand over chosenFiles. */
class AnsweredDialogs final : public ui::DialogService
{
public:
    struct Box
    {
        Icon icon = Icon::none;
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
    };

    struct Shown
    {
        Box box;
        std::vector<int> results;                   // each button's result
        std::function<void (int)> onResult;
        bool closed = false;                        // closeForm or closeAll ran on it

        /** The answer a closed box no longer gives, kept so that a test can
            play one that comes all the same. */
        std::function<void (int)> dropped;
    };

    void showMessage (Icon icon, const juce::String& title, const juce::String& message) override;
    void askChoice (Icon icon, const juce::String& title, const juce::String& message,
                    const std::vector<Button>& buttons, std::function<void (int)> onResult) override;
    FormId askForm (const Form& form, std::function<void (const FormAnswer&)> onAnswer) override;
    void closeForm (FormId id) override;
    void chooseFilesToOpen (const juce::String& title, const juce::File&,
                            std::function<void (const juce::Array<juce::File>&)> onChosen) override;
    void chooseFileToSave (const juce::String& title, const juce::File&, std::function<void (const juce::File&)> onChosen) override;
    void openUrl (const juce::String& url) override;
    void closeAll() override;

    /** Answers the newest box with the button at that index. */
    void answerLast (int buttonIndex);

    /** The index of the newest box titled title, or -1. */
    int lastTitled (const std::string& title) const;

    std::vector<Shown> shown;
    std::vector<std::string> opened;

    /** What a form's text fields hold when it is answered, by field name. */
    std::map<juce::String, juce::String> typed;

    /** The item a form's lists have selected when it is answered, by list name. */
    std::map<juce::String, int> picked;

    /** What a file chooser hands over when it is answered with its second button. */
    juce::Array<juce::File> chosenFiles;

private:
    void close (Shown& entry);
};

/** A provider whose sign-in waits until the test answers it, and whose
    refresh answers from a queue ("no answer scripted" when it is empty).
    The refresh answers inside its call, which a real provider never does:
    the session must still defer it; with holdRefreshes set it waits for
    answerHeldRefresh instead. */
class ScriptedProvider final : public OAuthManager
{
public:
    explicit ScriptedProvider (OAuthProvider t) : type (t) {}

    void authenticate (std::function<void (const OAuthResult&)> callback) override;
    void refreshAccessToken (const std::string& refreshToken, std::function<void (const OAuthResult&)> callback) override;
    bool isTokenValid (const std::string&, std::int64_t) const override { return true; }
    OAuthProvider getProviderType() const override { return type; }
    std::string getProviderName() const override { return "Scripted"; }

    void answer (const OAuthResult& result);

    /** Answers the oldest refresh held (holdRefreshes), as a real provider
        does: on a later call, not inside refreshAccessToken. */
    void answerHeldRefresh (const OAuthResult& result);

    OAuthProvider type;
    int authenticateCalls = 0;
    std::function<void (const OAuthResult&)> pending;
    std::vector<OAuthResult> refreshAnswers;
    std::vector<std::string> refreshTokensSeen;
    bool holdRefreshes = false;
    std::deque<std::function<void (const OAuthResult&)>> heldRefreshes;
};

/** Results a provider gives. */
OAuthResult failedWith (const std::string& text, bool refusedForGood = false);

/** A refresh to which no answer came, as a provider without network gives it. */
OAuthResult offlineFailure();
OAuthResult signedInAs (const std::string& token, const std::string& email = "seven@example.com");

/** A refresh answer: new tokens, the refresh token rotated, no user. */
OAuthResult rotatedTo (const std::string& accessToken, const std::string& refreshToken);

/** While it lives, the module starts no thread, as a system out of threads. */
struct NoModuleThreads
{
    NoModuleThreads();
    ~NoModuleThreads();
};

/** The steps over a stored credential run in place, at once, with no lock:
    the session's transitions as a test drives them, one at a time. */
class InPlaceCredentialLocking final : public CredentialLocking
{
public:
    void run (OAuthProvider, Held held, Kind, Step step, std::shared_ptr<SessionClock>, After after) override
    {
        step (Turn { Access::held, held != nullptr ? held : std::make_shared<Hold>() });
        after();
    }

    void runAside (OAuthProvider, Step step, std::shared_ptr<SessionClock>, After after) override
    {
        step (Turn { Access::held, nullptr });
        after();
    }

    Held tryNow (OAuthProvider) override { return std::make_shared<Hold>(); }
};

/** A store whose reads wait until the test opens its gate (at most 2 s: a
    read on the test's own thread then fails the test instead of hanging
    it), and which says on which thread each read ran. With gatedOnly set,
    only those providers' reads wait. Opening it again does nothing. */
class GatedStore final : public auth::TokenStore
{
public:
    explicit GatedStore (std::shared_ptr<MemoryTokenStore> storeBehind, std::set<OAuthProvider> onlyThese = {})
        : behind (std::move (storeBehind)), gatedOnly (std::move (onlyThese)) {}

    bool saveToken (const OAuthResult& result, OAuthProvider provider) override { return behind->saveToken (result, provider); }
    bool deleteToken (OAuthProvider provider) override { return behind->deleteToken (provider); }
    auth::TokenRead readToken (OAuthProvider provider) override;

    void open() { std::call_once (opened, [this] { opener.set_value(); }); }
    std::vector<std::thread::id> threadsOfReads();

private:
    std::shared_ptr<MemoryTokenStore> behind;
    const std::set<OAuthProvider> gatedOnly;
    std::promise<void> opener;
    std::once_flag opened;
    std::shared_future<void> gate { opener.get_future().share() };
    std::mutex mutex;
    std::vector<std::thread::id> readThreads;
};

/** A store whose first tornReads reads of Google find its header without
    its parts, as while another process saves the record in parts. */
class TornStore final : public auth::TokenStore
{
public:
    TornStore (std::shared_ptr<MemoryTokenStore> storeBehind, int tornReads) : behind (std::move (storeBehind)), torn (tornReads) {}

    bool saveToken (const OAuthResult& result, OAuthProvider provider) override { return behind->saveToken (result, provider); }
    bool deleteToken (OAuthProvider provider) override { return behind->deleteToken (provider); }

    auth::TokenRead readToken (OAuthProvider provider) override
    {
        if (provider == OAuthProvider::google && torn.fetch_sub (1) > 0)
        {
            auth::TokenRead read;
            read.torn = true;
            return read;
        }
        return behind->readToken (provider);
    }

private:
    std::shared_ptr<MemoryTokenStore> behind;
    std::atomic<int> torn;
};

/** The session's files written at once on the caller's thread. */
class InPlaceFileWriting final : public SessionFileWriting
{
public:
    void post (Write write) override { write(); }
};

/** A clock the test moves: posted work runs on runPosted, delayed work once
    advance has passed its time, unless its Pending went first. */
class ManualClock final : public SessionClock
{
public:
    std::int64_t nowMs() override { return now; }
    std::unique_ptr<Pending> callAfter (int delayMs, std::function<void()> fn) override;
    void post (std::function<void()> fn) override;

    /** Delayed calls neither run nor cancelled yet. */
    int pendingDelayed() const;

    /** Runs posted work, and what that posts, until none is left. */
    void runPosted();

    /** Runs posted work as the message loop would, while steps on other
        threads post more, until condition holds or 10 s have passed;
        whether it held. */
    bool runPostedUntil (const std::function<bool()>& condition);

    /** Moves time on and runs what fell due, then what that posted. */
    void advance (int ms);

    std::int64_t now = juce::Time::currentTimeMillis();
    std::deque<std::function<void()>> posted;   // under postedMutex: steps over the store post from their threads
    std::mutex postedMutex;
    // A cancelled call's function is emptied where it waits.
    std::multimap<std::int64_t, std::shared_ptr<std::function<void()>>> delayed;
};

/** The backend's two session calls, held until the test answers them. */
class ScriptedBackend final : public SessionBackend
{
public:
    struct Initialisation
    {
        std::string provider, token, email;
        std::function<void (const backend::InitializeResponse&)> onSuccess;
        std::function<void (const backend::ErrorResponse&)> onError;
    };

    void initializeUser (const std::string& provider, const std::string& token, const std::string& email,
                         std::function<void (const backend::InitializeResponse&)> onSuccess,
                         std::function<void (const backend::ErrorResponse&)> onError) override;
    void sendVerificationEmail (const std::string& provider, const std::string& token,
                                const std::string& userId, const std::string& email,
                                std::function<void (bool)> onSuccess,
                                std::function<void (const backend::ErrorResponse&)> onError) override;

    /** Answers the oldest waiting initialisation. */
    void succeed (const backend::InitializeResponse& response);
    void fail (int status, const std::string& message = "refused");

    std::deque<Initialisation> waiting;
    std::vector<std::string> tokensSeen;
    int verificationEmails = 0;
};

/** A verified user's answer. */
backend::InitializeResponse verifiedUser();

/** What the session made its view do. */
class RecordingView final : public SessionView
{
public:
    void showSignInDisplay (const SignInDisplay& display) override { shown = display; ++displays; }
    void setTicking (bool on) override { ticking = on; }
    void wireViewsAfterLogin (const backend::UserRef& user) override { wiredFor.push_back (user); }
    void switchToFileManagerView (const backend::UserRef& user, const backend::InitializeResponse&, const std::string&) override
    {
        pagesShow = true;
        pagesUser = user;
    }
    void hidePages() override { pagesShow = false; }
    void forgetUserLocalState (bool) override
    {
        forgottenWhileSignedIn.push_back (backend::isSignedIn (pagesUser));
        pagesUser = nullptr;
        steps.push_back ("forget");
    }
    void stopUserTransfers() override
    {
        steps.push_back ("stop");
        if (onStopTransfers)
            onStopTransfers();
    }

    SignInDisplay shown;
    int displays = 0;
    bool ticking = false;
    bool pagesShow = false;
    backend::UserRef pagesUser;                // the user the pages hold
    std::vector<backend::UserRef> wiredFor;
    std::vector<bool> forgottenWhileSignedIn;  // one entry per logout: the pages' user had not ended yet
    std::vector<std::string> steps;            // "stop" and "forget", in the order they ran
    std::function<void()> onStopTransfers;
};
} // namespace sessiontest
