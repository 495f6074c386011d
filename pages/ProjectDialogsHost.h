#pragma once

#include "AliveFlag.h"
#include "BackendClient.h"
#include "DialogService.h"
#include "SignedInUser.h"
#include "UserRequests.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace pages
{
/** What the Projects page's dialogs need of the page that opens them: the
    user the page shows, the storage line the rows show, what to do after a
    change went through, and reopening a project's details.

    Called on the message thread, and only while the page's alive flag is up:
    every dialog answer and backend result tests it first. */
class ProjectDialogsHost
{
public:
    virtual ~ProjectDialogsHost() = default;

    /** The signed-in user the page shows now; null while it shows nobody.
        A request takes it when it is asked and keeps it: its answer goes
        only to a page that still shows that user. */
    virtual backend::UserRef getSignedInUser() const = 0;

    /** The account's storage figure, as the project rows show it. */
    virtual juce::String getStorageFigure() const = 0;

    /** A change to the user's projects went through: reload the page's lists
        and tell the editor, which reloads the Files page's project folders. */
    virtual void projectsChanged() = 0;

    /** Opens the project's details again, its members fetched anew. */
    virtual void showProjectDetails (const BackendClient::ProjectSummary& project) = 0;
};

/** The page, its backend client, its dialog service and its alive flag, as
    each dialog of the page holds them. The page outlives every dialog object
    it owns; callbacks that may come later reach the host only through the
    alive flag. */
struct ProjectDialogsContext
{
    ProjectDialogsHost& host;
    std::shared_ptr<BackendClient> backend;
    std::shared_ptr<ui::DialogService> dialogs;
    AliveFlag alive;
};

/** True while the page lives and still shows user, who is still signed in:
    the only time an answer of a request made for user may touch it. */
bool stillShows (const ProjectDialogsContext& context, const backend::UserRef& user);

/** A backend callback for a request made for user: it hands its value to fn
    once more through the message loop, and fn runs only while the page
    still shows that user (stillShows) at both turns. The answer of a user
    who signed out, or reaches a page that shows another user by then, goes
    nowhere. */
template <typename Value, typename Fn>
std::function<void (const Value&)> answerFor (const ProjectDialogsContext& context, backend::UserRef user, Fn fn)
{
    return [context, user, fn = std::move (fn)] (const Value& value)
    {
        if (! stillShows (context, user))
            return;

        postIfAlive (context.alive, [context, user, fn, value]
        {
            if (stillShows (context, user))
                fn (value);
        });
    };
}

/** The answer callback of a dialog opened for user: fn gets the answer only
    while the page still shows that user (stillShows). A dialog answered
    after its user signed out, when the page shows nobody or another user,
    does nothing: the dialog's steps are that user's and are never done for
    another. The dialog service keeps this callback until its box closes, so
    it holds neither the service nor the client: they would keep each other
    alive. */
template <typename Fn>
auto whileShowing (const ProjectDialogsContext& context, backend::UserRef user, Fn fn)
{
    return [page = ProjectDialogsContext { context.host, nullptr, nullptr, context.alive },
            user = std::move (user), fn = std::move (fn)] (const auto&... answer)
    {
        if (stillShows (page, user))
            fn (answer...);
    };
}

/** The backend's error under title in a warning box, for a request made for
    user (answerFor's rule). The message is server text: it is cleaned for
    display first. */
BackendClient::ErrorCallback errorBox (const ProjectDialogsContext& context, const backend::UserRef& user,
                                       const juce::String& title);

/** The answer of a request that reports "success": done runs when it is
    true; false is a failure the user sees under title, like an error, since
    the backend then made no change it vouches for. answerFor's rule. */
BackendClient::FlagCallback succeededOrBox (const ProjectDialogsContext& context, const backend::UserRef& user,
                                            const juce::String& title, std::function<void()> done);

/** Server text (a project name, an address, a role) as a dialog or a row
    may show it: without control or bidi characters. */
juce::String shown (const std::string& serverText);
} // namespace pages
