#pragma once

#include <juce_events/juce_events.h>

#include <windows.h>

#include <atomic>
#include <memory>

namespace dragdrop::win32
{
/** The window monitor after an outgoing drag: for about five seconds (312
    ticks of 16 ms) it shows the host's windows around the editor again,
    without activating them, whenever the host has hidden them. It stops at
    once when the editor is gone.

    Message thread only; it must be deleted before the GUI framework shuts
    down (NativeDragDrop::shutdown sees to that). */
class HwndRestoreHelper final : public juce::Timer
{
public:
    static constexpr int tickMs = 16;
    static constexpr int ticks = 312;

    HwndRestoreHelper (HWND parentWindow, HWND grandparentWindow, std::shared_ptr<std::atomic<bool>> editorAlive);
    ~HwndRestoreHelper() override;

    void timerCallback() override;

    bool belongsTo (const std::shared_ptr<std::atomic<bool>>& editor) const noexcept { return editor == editorAlive; }
    int getRestoreCount() const noexcept { return restoreCount; }

private:
    const HWND parentWindow;
    const HWND grandparentWindow;
    const std::shared_ptr<std::atomic<bool>> editorAlive;
    int ticksLeft = ticks;
    int restoreCount = 0;

    JUCE_DECLARE_NON_COPYABLE (HwndRestoreHelper)
};
} // namespace dragdrop::win32
