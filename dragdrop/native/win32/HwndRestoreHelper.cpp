// Shows the host's windows again after an outgoing drag if the host hid them.

#include "HwndRestoreHelper.h"

#include "Logger.h"

namespace dragdrop::win32
{
namespace
{
bool isHidden (HWND window)
{
    return window != nullptr && IsWindow (window) && ! IsWindowVisible (window);
}
} // namespace

HwndRestoreHelper::HwndRestoreHelper (HWND parent, HWND grandparent, std::shared_ptr<std::atomic<bool>> alive)
    : parentWindow (parent), grandparentWindow (grandparent), editorAlive (std::move (alive))
{
}

HwndRestoreHelper::~HwndRestoreHelper()
{
    stopTimer();
}

void HwndRestoreHelper::timerCallback()
{
    try
    {
        // Not ifAlive: a monitor whose editor is gone stops its own timer, which no wrapper does.
        if (editorAlive == nullptr || ! editorAlive->load())
        {
            stopTimer();
            return;
        }

        auto& log = Logger::getInstance();

        if (--ticksLeft <= 0)
        {
            log.info ("HwndRestoreHelper: monitoring ended (restores=" + std::to_string (restoreCount) + ")");
            stopTimer();
            return;
        }

        if (isHidden (parentWindow))
        {
            ++restoreCount;
            log.info ("HwndRestoreHelper: parent HWND hidden \xe2\x80\x94 restoring with SW_SHOWNA (restore #"
                      + std::to_string (restoreCount) + ")");
            ShowWindow (parentWindow, SW_SHOWNA);
        }

        if (isHidden (grandparentWindow))
        {
            log.info ("HwndRestoreHelper: grandparent hidden \xe2\x80\x94 restoring");
            ShowWindow (grandparentWindow, SW_SHOWNA);
        }
    }
    catch (...)
    {
        stopTimer();
    }
}
} // namespace dragdrop::win32
