#include "ViewEmbedding.h"


#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"

#include <set>

namespace platform
{
namespace
{

// How often the host's timer lets the framework look for work that no file
// descriptor announces (see onTimer).
constexpr Steinberg::Linux::TimerInterval pollIntervalMs = 10;

/** Hands the framework's file descriptors to one host run loop and runs their
    callbacks when the host says they are ready.

    The descriptors are process-wide (the framework's message queue and its X
    display connection), so one registration serves every editor: with several
    run loops known, the first one carries them all. Owned by the links of the
    attached views; the last link to go takes every registration back. Message
    thread only. */
class RunLoopDispatcher final : public Steinberg::Linux::IEventHandler,
                                public Steinberg::Linux::ITimerHandler,
                                private juce::LinuxEventLoopInternal::Listener
{
public:
    RunLoopDispatcher()
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~RunLoopDispatcher() override
    {
        detach();
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    }

    void addRunLoop (Steinberg::Linux::IRunLoop* loop)
    {
        knownLoops.insert (loop);
        reattach();
    }

    void removeRunLoop (Steinberg::Linux::IRunLoop* loop)
    {
        if (const auto it = knownLoops.find (loop); it != knownLoops.end())
            knownLoops.erase (it);
        reattach();
    }

    void PLUGIN_API onFDIsSet (Steinberg::Linux::FileDescriptor fd) override
    {
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }

    // Xlib reads whole buffers from the display connection, so events can sit
    // in its queue after the socket has been drained (while painting, for
    // example), and the host then never hears of them. Running every callback
    // now and then picks those up; each callback returns at once when it has
    // nothing to do.
    void PLUGIN_API onTimer() override
    {
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }

    // Lives as long as its links hold it, not by the host's references.
    Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return Steinberg::kInvalidArgument;

        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Linux::IEventHandler::iid)
            || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
        {
            *obj = static_cast<Steinberg::Linux::IEventHandler*> (this);
            return Steinberg::kResultOk;
        }

        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Linux::ITimerHandler::iid))
        {
            *obj = static_cast<Steinberg::Linux::ITimerHandler*> (this);
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

private:
    // The framework added or removed a descriptor (its display connection
    // opens with the first window): the host must hear about the new set.
    void fdCallbacksChanged() override
    {
        reattach();
    }

    // The SDK has no call to unregister one descriptor, so every change
    // unregisters all of them and registers the current set again.
    void reattach()
    {
        detach();

        if (knownLoops.empty())
            return;

        attachedLoop = *knownLoops.begin();
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            attachedLoop->registerEventHandler (static_cast<Steinberg::Linux::IEventHandler*> (this), fd);
        attachedLoop->registerTimer (static_cast<Steinberg::Linux::ITimerHandler*> (this), pollIntervalMs);
    }

    void detach()
    {
        if (attachedLoop == nullptr)
            return;

        attachedLoop->unregisterEventHandler (static_cast<Steinberg::Linux::IEventHandler*> (this));
        attachedLoop->unregisterTimer (static_cast<Steinberg::Linux::ITimerHandler*> (this));
        attachedLoop = nullptr;
    }

    std::multiset<Steinberg::Linux::IRunLoop*> knownLoops;
    Steinberg::Linux::IRunLoop* attachedLoop = nullptr;

    RunLoopDispatcher (const RunLoopDispatcher&) = delete;
    RunLoopDispatcher& operator= (const RunLoopDispatcher&) = delete;
};

std::shared_ptr<RunLoopDispatcher> getDispatcher()
{
    static std::weak_ptr<RunLoopDispatcher> current;

    auto dispatcher = current.lock();
    if (dispatcher == nullptr)
    {
        dispatcher = std::make_shared<RunLoopDispatcher>();
        current = dispatcher;
    }
    return dispatcher;
}

class RunLoopLink final : public HostEventLoopLink
{
public:
    explicit RunLoopLink (Steinberg::IPtr<Steinberg::Linux::IRunLoop> hostLoop)
        : dispatcher (getDispatcher()), loop (std::move (hostLoop))
    {
        dispatcher->addRunLoop (loop.get());
    }

    ~RunLoopLink() override
    {
        dispatcher->removeRunLoop (loop.get());
    }

private:
    std::shared_ptr<RunLoopDispatcher> dispatcher;
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> loop;
};
} // namespace

bool needsHostEventLoopLink() noexcept
{
    return true;
}

const char* editorParentWindowType() noexcept
{
    return Steinberg::kPlatformTypeX11EmbedWindowID;
}

std::unique_ptr<HostEventLoopLink> linkToHostEventLoop (Steinberg::FUnknown* hostFrame)
{
    if (hostFrame == nullptr)
        return nullptr;

    void* loop = nullptr;
    if (hostFrame->queryInterface (Steinberg::Linux::IRunLoop::iid, &loop) != Steinberg::kResultOk || loop == nullptr)
        return nullptr;

    // queryInterface handed over one reference, which the link keeps.
    return std::make_unique<RunLoopLink> (owned (static_cast<Steinberg::Linux::IRunLoop*> (loop)));
}
} // namespace platform
