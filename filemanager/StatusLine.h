#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace filemanager
{
class PageSchedule;

/** When a temporary status text gives way to the signed-in text again. */
class StatusExpiry
{
public:
    static constexpr juce::int64 lifetimeMs = 10000;

    /** A temporary text was shown at now. */
    void started (juce::int64 nowMs) noexcept { expiryTime = nowMs + lifetimeMs; }

    /** True once, at the first tick at or after the expiry. */
    bool expiredAt (juce::int64 nowMs) noexcept;

    juce::int64 getExpiryTime() const noexcept { return expiryTime; }

private:
    juce::int64 expiryTime = 0;   // 0: nothing pending
};

/** The progress bar's value and whether it shows. */
class ProgressState
{
public:
    /** A negative value animates the bar. True when the bar was hidden. */
    bool set (double value) noexcept;

    /** True when the bar was shown. */
    bool hide() noexcept;

    /** One 50 ms tick of the animation; true when the value moved. */
    bool animate() noexcept;

    double value = 0.0;       // the bar reads this
    bool indeterminate = false;
    bool visible = false;
};

/** The Files page's top line: the status text, which every file command
    writes and which returns to the signed-in text 10 s after a temporary
    one, and below it, while work runs, the progress bar (animated for a
    negative value). Owns both and lays them out; its two timed duties are
    steps of the page's schedule, which ticks fast while the bar shows.

    Owned by the page. Message thread. */
class StatusLine : public juce::Component
{
public:
    /** signedInText: what the line shows when nothing else does. */
    StatusLine (std::function<juce::String()> signedInText, std::function<juce::int64()> clock);

    /** Adds "progress animation" and "status expiry" to the schedule, and
        has it tick fast while the bar shows. */
    void addStepsTo (PageSchedule& schedule);

    /** A text that returns to the signed-in text 10 s later. */
    void setStatusText (const juce::String& text);

    /** A text written straight into the line; the return time stays. */
    void setLabelText (const juce::String& text);

    /** The signed-in text, without expiry. */
    void showSignedIn();

    juce::String getText() const { return label.getText(); }

    /** 0 to 1, or negative for an animated bar; shows the bar when hidden. */
    void setProgress (double value);
    void hideProgress();
    bool isProgressShown() const noexcept { return progress.visible; }
    double getProgressValue() const noexcept { return progress.value; }

    /** The line's height: the text, and the bar below it while it shows. */
    int getPreferredHeight() const noexcept;

    /** The bottom of the text, in the parent's coordinates. */
    int getTextBottom() const noexcept { return getY() + textHeight; }

    /** Runs when the bar came or went: the owner lays out again. */
    std::function<void()> onHeightChanged;

    void applyTheme (bool dark);
    void resized() override;

    static constexpr int textHeight = 25, barGap = 5, barHeight = 20;

private:
    void barShownOrHidden();

    std::function<juce::String()> signedInText;
    std::function<juce::int64()> clock;
    StatusExpiry expiry;
    ProgressState progress;
    PageSchedule* schedule = nullptr;

    juce::Label label;
    juce::ProgressBar bar { progress.value };

    JUCE_DECLARE_NON_COPYABLE (StatusLine)
};
} // namespace filemanager
