#pragma once

#include "pluginterfaces/gui/iplugview.h"

namespace MyCompany::VstPlugin
{
/** Builds a new editor view for the host, handed over with one reference.
    Null when no editor can be made. Host UI thread only. */
Steinberg::IPlugView* createEditorView();
} // namespace MyCompany::VstPlugin
