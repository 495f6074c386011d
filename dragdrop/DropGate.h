#pragma once

#include <SignedInUser.h>
#include <juce_core/juce_core.h>

#include <functional>

namespace dragdrop
{
/** Whether the editor takes dropped files now: the one rule every path a
    drop comes by asks (the editor's file-drop target and its native one, the
    Files page, the upload pipeline's intake).

    A drop is taken only while the session is signed in and the Files page
    works for that session's user: not while the session connects or a gate
    holds it, when the page holds nobody yet, nor while it still holds the
    user of the session before. A page without a session (a page on its own)
    stands for its own session: it takes drops for its user while signed in.

    A copy asks the same sources and answers the same. Message thread. */
class DropGate
{
public:
    using Users = std::function<backend::UserRef()>;

    /** pageUser: the user the Files page works for. sessionUser: the user the
        session has signed in, null while it is not signed in; empty when
        there is no session, and the page's user stands for it. */
    explicit DropGate (Users pageUser, Users sessionUser = {});

    /** The user a drop is taken for now; null: no drop is taken. */
    backend::UserRef userTakingDrops() const;

    bool isOpen() const { return userTakingDrops() != nullptr; }

    /** A drag of these files is taken: there are some, and the gate is open. */
    bool takes (const juce::StringArray& files) const { return ! files.isEmpty() && isOpen(); }

private:
    Users pageUser, sessionUser;
};
} // namespace dragdrop
