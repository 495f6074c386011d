#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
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
    down. The wrapper takes whatever fn takes and returns nothing. */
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
