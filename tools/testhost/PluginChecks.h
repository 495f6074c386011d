#pragma once

#include "pluginterfaces/base/ipluginbase.h"

namespace testhost
{
/** The factory's class table: two classes with the product's records. */
void checkFactory (Steinberg::IPluginFactory& factory);

/** Creates processor and controller, connects them, processes stereo audio in
    place and out of place, round-trips the controller's state, then
    disconnects and releases everything. */
void checkProcessorAndController (Steinberg::IPluginFactory& factory);
} // namespace testhost
