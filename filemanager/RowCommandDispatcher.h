#pragma once

#include "RowCommand.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

namespace filemanager
{
/** Runs the rows' commands: one handler per command. A command without a
    handler (its feature is not in this build) is reported through the
    report function, which the page points at its status line. Message thread. */
class RowCommandDispatcher
{
public:
    using Handler = std::function<void (const RowCommand&)>;

    explicit RowCommandDispatcher (std::function<void (const juce::String&)> report);

    void setHandler (RowCommandId id, Handler handler);
    bool hasHandler (RowCommandId id) const;

    void dispatch (const RowCommand& command) const;

    /** The command's name as the unavailable message gives it. */
    static juce::String describe (RowCommandId id);

private:
    std::function<void (const juce::String&)> report;
    std::map<RowCommandId, Handler> handlers;
};
} // namespace filemanager
