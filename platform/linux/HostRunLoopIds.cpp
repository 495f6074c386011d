// The ids of the Linux host run-loop interfaces, which the SDK headers declare
// but no source file of the subset we build against defines. Only the view's
// embedding into the host's event loop uses them.

#include "pluginterfaces/gui/iplugview.h"

namespace Steinberg::Linux
{
DEF_CLASS_IID (IRunLoop)
DEF_CLASS_IID (IEventHandler)
DEF_CLASS_IID (ITimerHandler)
} // namespace Steinberg::Linux
