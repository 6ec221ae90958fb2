/*
 * Places the shared waveform sweep inside the sunken display frame and turns its feed on once,
 * armDelayMs after construction, and off again on destruction. resized works out the frames
 * through resize_guiBounds before it sets the sweep's bounds.
 */
#include "ModSigDispPanel.h"

#include "ModPanelFrame.h"

ModSigDispPanel::ModSigDispPanel (WaveformViewComponent& sweep) : waveform (sweep)
{
    addAndMakeVisible (waveform);
    startTimer (armDelayMs);
}

ModSigDispPanel::~ModSigDispPanel()
{
    waveform.setFeedEnabled (false);
    stopTimer();
}

void ModSigDispPanel::timerCallback()
{
    // Stopping the timer first makes this a one-shot, so the feed is switched on only once.
    stopTimer();
    waveform.setFeedEnabled (true);
}

void ModSigDispPanel::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();

    const auto frames = ModPanelFrame::layOut (getWidth(), getHeight());
    outerFrame = frames.outer;
    innerFrame = frames.inner;
    // The display is the inner frame less one pixel on each side, clamped at zero, so an inner
    // frame under 2 px wide or high gives an empty area.
    displayArea = { innerFrame.getX() + 1.0f, innerFrame.getY() + 1.0f, juce::jmax (innerFrame.getWidth() - 2.0f, 0.0f),
                    juce::jmax (innerFrame.getHeight() - 2.0f, 0.0f) };
}

void ModSigDispPanel::resized()
{
    resize_guiBounds();
    waveform.setBounds (displayArea.toNearestInt());
}

void ModSigDispPanel::paint (juce::Graphics& g)
{
    ModPanelFrame::paint (g, *theme, outerFrame, innerFrame);
}
