/*
 * Drives the page's status line: a label and a progress bar below it that appears only while
 * progress is shown. ProgressState and StatusExpiry hold the bar's value and a pending expiry
 * time, and steps added to the page's schedule animate an indeterminate bar and put the signed-in
 * text back once a status text expires.
 */
#include "StatusLine.h"

#include "PageSchedule.h"

namespace filemanager
{
bool StatusExpiry::expiredAt (juce::int64 nowMs) noexcept
{
    // Zero means no expiry pending; a due expiry fires once, e.g. with expiryTime 5000, 4999 gives
    // false and 5000 gives true and clears it, so 6000 then gives false.
    if (expiryTime == 0 || nowMs < expiryTime)
        return false;

    expiryTime = 0;
    return true;
}

bool ProgressState::set (double newValue) noexcept
{
    // A negative value asks for an indeterminate bar, which starts from 0 and is moved by
    // animate().
    indeterminate = newValue < 0.0;
    value = indeterminate ? 0.0 : newValue;

    // True only when the bar goes from hidden to shown, so the caller lays out again just then.
    const bool wasHidden = ! visible;
    visible = true;
    return wasHidden;
}

bool ProgressState::hide() noexcept
{
    value = 0.0;
    indeterminate = false;

    const bool wasVisible = visible;
    visible = false;
    return wasVisible;
}

bool ProgressState::animate() noexcept
{
    if (! indeterminate || ! visible)
        return false;

    // Wraps past the end: from 0, the 34th step reaches 1.02 and goes back to 0.
    value += 0.03;
    if (value > 1.0)
        value = 0.0;
    return true;
}

//==============================================================================
StatusLine::StatusLine (std::function<juce::String()> text, std::function<juce::int64()> clockFn)
    : signedInText (std::move (text)), clock (std::move (clockFn))
{
    label.setText ("File Manager", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
    addChildComponent (bar);
}

void StatusLine::addStepsTo (PageSchedule& pageSchedule)
{
    schedule = &pageSchedule;
    schedule->add ("progress animation", [this] (juce::int64)
    {
        if (progress.animate())
            bar.repaint();
    });
    schedule->add ("status expiry", [this] (juce::int64 now)
    {
        if (expiry.expiredAt (now))
            showSignedIn();
    });
}

void StatusLine::setStatusText (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    // Unlike setLabelText, this starts an expiry, after which the status expiry step shows the
    // signed-in text again.
    expiry.started (clock());
}

void StatusLine::setLabelText (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
}

void StatusLine::showSignedIn()
{
    label.setText (signedInText(), juce::dontSendNotification);
}

void StatusLine::setProgress (double value)
{
    if (progress.set (value))
        barShownOrHidden();
    bar.repaint();
}

void StatusLine::hideProgress()
{
    if (progress.hide())
        barShownOrHidden();
}

void StatusLine::barShownOrHidden()
{
    bar.setVisible (progress.visible);
    if (schedule != nullptr)
        schedule->setFast (progress.visible);   // the animation's 50 ms steps
    // Lays the bar out before onHeightChanged, so the owner asking getPreferredHeight sees the new
    // height.
    resized();
    if (onHeightChanged)
        onHeightChanged();
}

int StatusLine::getPreferredHeight() const noexcept
{
    return progress.visible ? textHeight + barGap + barHeight : textHeight;
}

void StatusLine::applyTheme (bool dark)
{
    const auto pick = [dark] (juce::uint32 darkColour, juce::uint32 lightColour) { return juce::Colour (dark ? darkColour : lightColour); };
    label.setColour (juce::Label::textColourId, pick (0xfff0f0f0, 0xff000000));
    bar.setColour (juce::ProgressBar::foregroundColourId, pick (0xff5ec4d4, 0xff4a90d9));
    bar.setColour (juce::ProgressBar::backgroundColourId, pick (0xff3b4248, 0xffe0e0e0));
    label.repaint();
}

void StatusLine::resized()
{
    auto area = getLocalBounds();
    label.setBounds (area.removeFromTop (textHeight));
    if (progress.visible)
    {
        area.removeFromTop (barGap);
        bar.setBounds (area.removeFromTop (barHeight));
    }
}
} // namespace filemanager
