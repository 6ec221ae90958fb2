/*
 * Provides shared frame geometry, frame painting and control styling for the modulation panels.
 * layOut and paint serve the macro panel; layOutSettings and paintSettings serve the settings
 * panels. The layout functions only compute rectangles: panels store the resulting Frames in
 * resize_guiBounds and pass them to the matching paint function. The setUp functions give knobs,
 * toggles, faders and captions one look, with the caller's source colour marking the track or the
 * lit state.
 */
#include "ModPanelFrame.h"

#include "widgets/VuVOZIR2_GuiBase.h"

namespace ModPanelFrame
{
Frames layOut (int width, int height)
{
    Frames f;
    // The outer frame is inset by 1 px, and negative sizes clamp to zero.
    f.outer = { 1.0f, 1.0f, (float) juce::jmax (width - 2, 0), (float) juce::jmax (height - 2, 0) };
    // The margin is 1.2% of the outer width, at least 1 px. For a 302 px component, the outer
    // frame is 300 wide, m = 3.6 and the inner frame is {4.6, 4.6, 292.8, …}.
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
    // A 1 px outline, brighter than the inner fill, is drawn over it.
    g.drawRoundedRectangle (inner, 4.0f, 1.0f);
}

Frames layOutSettings (int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    // These are the same proportions as KwPanelGeometry::panelArea. For width 400, mx = 2 and my =
    // 3. The inner inset of 0.003 · 396 ≈ 1.19 is raised to the 1.3 px minimum.
    const auto mx = juce::jlimit (1.0f, 3.0f, 0.005f * (float) width);
    const auto my = juce::jlimit (1.0f, 3.5f, 1.5f * mx);
    Frames f;
    f.outer = bounds.reduced (mx, my);
    f.inner = f.outer.reduced (juce::jlimit (1.3f, 3.5f, 0.003f * f.outer.getWidth()));
    return f;
}

void paintSettings (juce::Graphics& g, const VuVOZIR2_ColorTheme& theme, const Frames& frames)
{
    // The background and the outer frame share colour 4, so the shape that stands out is the
    // colour-2 inner panel.
    g.fillAll (theme.getColour (4));
    g.setColour (theme.getColour (4));
    g.fillRoundedRectangle (frames.outer, 4.0f);
    g.setColour (theme.getColour (2));
    g.fillRoundedRectangle (frames.inner, 4.0f);
}

void setUpKnob (juce::Slider& knob, const juce::String& name, juce::LookAndFeel& look, juce::Colour sourceColour,
                const VuVOZIR2_ColorTheme& theme)
{
    knob.setName (name);
    knob.setLookAndFeel (&look);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    knob.setRotaryParameters (VuVOZIR2_GuiBase::knobRotaryStart, VuVOZIR2_GuiBase::knobRotaryEnd, true);
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, theme.getColour (2).brighter (0.15f));
    knob.setColour (juce::Slider::backgroundColourId, theme.getColour (2));
    // The caller's colour marks the value track; LfoUnitPanel passes theme colour 15.
    knob.setColour (juce::Slider::trackColourId, sourceColour);
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffdddddd));
}

void setUpToggle (juce::TextButton& toggle, const juce::String& text, juce::LookAndFeel& look,
                  juce::Colour sourceColour, const VuVOZIR2_ColorTheme& theme)
{
    toggle.setButtonText (text);
    toggle.setLookAndFeel (&look);
    toggle.setClickingTogglesState (true);
    // The lit state takes the source colour, while the unlit face is a slightly darker panel
    // colour.
    toggle.setColour (juce::TextButton::buttonOnColourId, sourceColour);
    toggle.setColour (juce::TextButton::buttonColourId, theme.getColour (1).darker (0.05f));
    toggle.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa5a5a5));
    toggle.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020));
}

void setUpFader (juce::Slider& fader, juce::LookAndFeel& look, juce::Colour sourceColour,
                 const VuVOZIR2_ColorTheme& theme)
{
    fader.setLookAndFeel (&look);
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    fader.setColour (juce::Slider::backgroundColourId, theme.getColour (2));
    fader.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff232323));
    fader.setColour (juce::Slider::trackColourId, sourceColour);
    fader.setColour (juce::Slider::thumbColourId, sourceColour);
}

void setUpCaption (juce::Label& caption, const juce::String& text, juce::LookAndFeel& look,
                   const VuVOZIR2_ColorTheme& theme)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setEditable (false);
    caption.setLookAndFeel (&look);
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, juce::Colour (0xffdddddd));
    caption.setColour (juce::Label::backgroundColourId, theme.getColour (2));
}
} // namespace ModPanelFrame
