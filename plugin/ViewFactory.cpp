#include "ViewFactory.h"

namespace MyCompany::VstPlugin
{
Steinberg::IPlugView* createEditorView()
{
    // The editor view joins the module with the editor library.
    return nullptr;
}
} // namespace MyCompany::VstPlugin
