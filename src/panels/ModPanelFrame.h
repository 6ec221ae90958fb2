#pragma once

#include "editor/VuVOZIR2_ColorTheme.h"

#include <juce_graphics/juce_graphics.h>

// Frames and cell arithmetic that the panels of the modulation section share.
namespace ModPanelFrame
{
struct Frames
{
    juce::Rectangle<float> outer, inner;
};

// The sunken frame of the display area (macro knobs, sweep): a dark outer frame, a slightly
// lighter inner one with a light edge.
Frames layOut (int width, int height);
void paint (juce::Graphics& g, const VuVOZIR2_ColorTheme& theme, juce::Rectangle<float> outer,
            juce::Rectangle<float> inner);

// The frame of the LFO and envelope-follower settings panels: a grey face inside a dark rim.
Frames layOutSettings (int width, int height);
void paintSettings (juce::Graphics& g, const VuVOZIR2_ColorTheme& theme, const Frames& frames);

// A layout cut: the single-precision product truncated toward zero.
inline int cut (float fraction, float size)
{
    return (int) (fraction * size);
}

// Cell i of the list, or an empty one when fewer cells were stored (empty cells are not).
inline juce::Rectangle<int> cellOrEmpty (const juce::RectangleList<int>& cells, int i)
{
    return i < cells.getNumRectangles() ? cells.getRectangle (i) : juce::Rectangle<int>();
}
} // namespace ModPanelFrame
