#include "ModPanelFrame.h"

namespace ModPanelFrame
{
Frames layOut (int width, int height)
{
    Frames f;
    f.outer = { 1.0f, 1.0f, (float) juce::jmax (width - 2, 0), (float) juce::jmax (height - 2, 0) };
    const auto m = juce::jmax (0.012f * f.outer.getWidth(), 1.0f);
    f.inner = { 1.0f + m, 1.0f + m, juce::jmax (f.outer.getWidth() - 2.0f * m, 0.0f),
                juce::jmax (f.outer.getHeight() - 2.0f * m, 0.0f) };
    return f;
}

void paint (juce::Graphics& g, const VuVOZIR2_ColorTheme& theme, juce::Rectangle<float> outer,
            juce::Rectangle<float> inner)
{
    const auto dark = theme.getColour (4);
    g.fillAll (theme.getColour (1));
    g.setColour (dark);
    g.fillRoundedRectangle (outer, 4.0f);
    g.setColour (dark.brighter (0.07f));
    g.fillRoundedRectangle (inner, 4.0f);
    g.setColour (dark.brighter (0.29f));
    g.drawRoundedRectangle (inner, 4.0f, 1.0f);
}

Frames layOutSettings (int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    const auto mx = juce::jlimit (1.0f, 3.0f, 0.005f * (float) width);
    const auto my = juce::jlimit (1.0f, 3.5f, 1.5f * mx);
    Frames f;
    f.outer = bounds.reduced (mx, my);
    f.inner = f.outer.reduced (juce::jlimit (1.3f, 3.5f, 0.003f * f.outer.getWidth()));
    return f;
}

void paintSettings (juce::Graphics& g, const VuVOZIR2_ColorTheme& theme, const Frames& frames)
{
    g.fillAll (theme.getColour (4));
    g.setColour (theme.getColour (4));
    g.fillRoundedRectangle (frames.outer, 4.0f);
    g.setColour (theme.getColour (2));
    g.fillRoundedRectangle (frames.inner, 4.0f);
}
} // namespace ModPanelFrame
