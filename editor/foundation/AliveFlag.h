#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

/** The flag an object hands to every callback and posted message that may
    outlive it: true from construction, lowered at the start of its
    destructor. The owner writes it on the message thread; any thread may read
    it. */
using AliveFlag = std::shared_ptr<std::atomic<bool>>;

inline AliveFlag makeAliveFlag()
{
    return std::make_shared<std::atomic<bool>> (true);
}

/** Wraps fn so that it runs only while flag is up; a null flag counts as
    down. The wrapper takes whatever fn takes and returns nothing.

    The check keeps the owner alive for fn's whole run only on the message
    thread, where the owner's destructor runs: it cannot start while fn runs
    there. On any other thread a true answer says only that the owner was
    alive at the moment of the read; its destructor may run on the message
    thread right after it, while fn is still running, so such an fn must not
    touch the owner. A worker posts what touches the owner (postIfAlive,
    postingIfAlive) instead. */
template <typename Fn>
auto ifAlive (AliveFlag flag, Fn&& fn)
{
    return [flag = std::move (flag), fn = std::forward<Fn> (fn)] (auto&&... args) mutable
    {
        if (flag != nullptr && flag->load())
            fn (std::forward<decltype (args)> (args)...);
    };
}

/** Posts fn to the message thread, where it runs only if flag is still up
    by then. Callable from any thread. */
template <typename Fn>
void postIfAlive (AliveFlag flag, Fn&& fn)
{
    juce::MessageManager::callAsync (ifAlive (std::move (flag), std::forward<Fn> (fn)));
}

/** What a worker holds in place of its owner: a callable that any thread may
    call and copy. Each call posts fn, with copies of the call's arguments, to
    the message thread, where it runs only if flag is still up by then; the
    caller's thread never runs fn. Made on the message thread by the owner. */
template <typename Fn>
auto postingIfAlive (AliveFlag flag, Fn&& fn)
{
    return [flag = std::move (flag), fn = std::forward<Fn> (fn)] (auto&&... args)
    {
        postIfAlive (flag, [fn, args = std::make_tuple (std::decay_t<decltype (args)> (std::forward<decltype (args)> (args))...)]() mutable
        {
            std::apply (fn, std::move (args));
        });
    };
}
