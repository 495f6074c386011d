#include "ViewFactory.h"

#include "LoginDialogJUCE.h"
#include "Logger.h"
#include "SharedOAuthManagers.h"

namespace MyCompany::VstPlugin
{
Steinberg::IPlugView* createEditorView()
{
    // The first editor of the process creates the shared providers.
    auto* view = LoginDialogJUCE::getOrCreate (getSharedOAuthManagers());
    Logger::getInstance().info ("LoginDialogJUCE getOrCreate returned view");
    return view;
}
} // namespace MyCompany::VstPlugin
