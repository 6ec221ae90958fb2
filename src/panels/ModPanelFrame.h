#pragma once

#include "widgets/VuVOZIR2_ColorTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

// The set-up the LFO and envelope-follower panels give their controls, in their source colour.
void setUpKnob (juce::Slider& knob, const juce::String& name, juce::LookAndFeel& look, juce::Colour sourceColour,
                const VuVOZIR2_ColorTheme& theme);
void setUpToggle (juce::TextButton& toggle, const juce::String& text, juce::LookAndFeel& look,
                  juce::Colour sourceColour, const VuVOZIR2_ColorTheme& theme);
void setUpFader (juce::Slider& fader, juce::LookAndFeel& look, juce::Colour sourceColour,
                 const VuVOZIR2_ColorTheme& theme);
void setUpCaption (juce::Label& caption, const juce::String& text, juce::LookAndFeel& look,
                   const VuVOZIR2_ColorTheme& theme);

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
