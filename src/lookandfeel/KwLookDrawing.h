#pragma once

#include "resources/KwIcons.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing steps that several looks share.
namespace KwLookDrawing
{
// The rectangle shrunk by d on all four sides, never below zero size.
juce::Rectangle<float> shrunk (juce::Rectangle<float> r, float d);

// Loads the icon and fills it in the current colour, scaled uniformly to the largest size that
// fits the frame and centred; when the frame or the icon has no area it is filled unscaled.
void fillIcon (juce::Graphics& g, const KwIcons::Icon& icon, juce::Rectangle<float> frame);

// A one-pixel frame just inside the component's bounds.
void drawInnerFrame (juce::Graphics& g, juce::Component& component, juce::Colour colour);

// A bold font of the typeface name, made at height 1 and then given its point height.
juce::Font boldWithPointHeight (const juce::String& typefaceName, float pointHeight);

// What a text label draws: its background, then its text on one line in the look's own font.
struct LabelText
{
    juce::Font font;
    juce::Colour colour;
    juce::Rectangle<int> area;
    juce::Justification justification;
    float minimumHorizontalScale;
};
void drawLabel (juce::Graphics& g, juce::Label& label, const LabelText& text);

// A caption label: "Bold" at a share of the label's height, in the label's own colour and
// justification, squeezed to half its width at most.
void drawBoldCaptionLabel (juce::Graphics& g, juce::Label& label, float heightFactor);

// The raised face of the LFO option and waveform buttons: the outline filled with a vertical
// gradient of the face colour, a faint light line just inside its edge and a dark edge on top.
// innerHeight is the button height less one pixel.
void drawRaisedFace (juce::Graphics& g, const juce::Path& outline, juce::Colour face, float innerHeight);

// Text of a button, fitted on one line.
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                  juce::Colour colour, float minimumHorizontalScale);
} // namespace KwLookDrawing
