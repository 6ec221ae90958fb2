/*
 * Paints a macro knob in one rotary-slider pass. It lays out a caption strip across roughly the
 * top 30 % and a knob area below it, then draws the track, value arc, pointer, hover brackets and
 * text. The slider's name picks the variant: names in the shared centre-detent set split the value
 * arc at twelve o'clock and add -/+ marks, "Type" becomes an LP/BP/HP chooser, and "----" draws
 * dimmed with no arc or pointer. Geometry is recomputed into member fields on every call, so
 * nothing carries over between sliders that share this look.
 */
#include "KwCLAF_MacroKnob.h"

#include "KwLookDrawing.h"

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// The track spans 1.6 pi (288 degrees), centred on twelve o'clock, where JUCE's angle 0 lies,
// measured clockwise.
constexpr float trackStart = 1.2f * pi;
constexpr float trackEnd = 2.8f * pi;
// The centre detent's gap: 5.4 degrees each side of twelve o'clock.
constexpr float gapStart = 1.97f * pi;
constexpr float gapEnd = 2.03f * pi;

// Strokes the arc into an outline so callers can fill it; butt caps end the band exactly at the
// given angles instead of overshooting them.
juce::Path strokedArc (float cx, float cy, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    juce::Path outline;
    juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (outline, arc);
    return outline;
}

// Single line; the text may squeeze to half its width before it is truncated.
void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification)
{
    g.drawFittedText (text, area, justification, 1, 0.5f);
}
} // namespace

KwCLAF_MacroKnob::KwCLAF_MacroKnob() = default;
KwCLAF_MacroKnob::~KwCLAF_MacroKnob() = default;

// The value bubble appears above the knob.
int KwCLAF_MacroKnob::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}

void KwCLAF_MacroKnob::drawRotarySlider (juce::Graphics& g, int, int, int width, int, float sliderPos,
                                         float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto name = slider.getName();
    // Detent names and "Type" drive every later branch, so renaming a slider changes how it is
    // drawn.
    const auto isDetent = shared->centreDetentNames.contains (name);
    const auto isType = name == "Type";

    const auto w = slider.getWidth();
    const auto h = slider.getHeight();
    bounds = { 0, 0, w, h };
    // Example with h = 100: c = 30, gap = 6, top = 36, k = 64, radius 32, centre y 68. The radius
    // depends only on the height, so a wider slider keeps its knob centred horizontally.
    const auto c = juce::jmax (0, h - (int) (0.7f * (float) h));
    const auto gap = juce::jmax (1, (int) (0.06f * (float) h));
    const auto top = juce::jmin (h, c + gap);
    const auto k = juce::jmax (0, h - (c + gap));
    radius = (float) k / 2.0f;
    centreX = (float) w / 2.0f;
    centreY = (float) top + radius;
    knobArea = { 0.0f, (float) top, (float) w, (float) k };
    captionArea = { 0, 0, w, c };
    pointerLength = 0.65f * radius;
    pointerWidth = 0.24f * radius;
    // Stroke thickness follows the width argument, e.g. 60 px gives 3.9 px, never under 1.
    const auto thickness = juce::jmax (1.0f, 0.065f * (float) width);
    const auto arcRadius = 0.95f * radius;

    trackPath = strokedArc (centreX, centreY, arcRadius, trackStart, trackEnd, thickness);

    // The value arcs below are built against the fixed track angles, so they meet the pointer only
    // when the slider's rotary range is also 1.2 pi to 2.8 pi.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto enabled = slider.isEnabled();
    const auto hover = slider.isMouseOverOrDragging() && enabled;
    const auto active = enabled && name != "----";
    const auto valueColour = slider.findColour (juce::Slider::trackColourId);
    const auto textColour = slider.findColour (juce::Slider::textBoxTextColourId);

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRect (bounds);
    // The track uses the value colour at alpha 0x33, so it shows only faintly.
    g.setColour (valueColour.withAlpha ((juce::uint8) 0x33));
    g.fillPath (trackPath);

    if (active && radius > 0.0f)
    {
        juce::Path valueArc;
        if (isDetent)
        {
            // Below the centre, the arc runs from the value up to the gap's left edge; above it,
            // from the gap's right edge to the value. Between 0.48 and 0.52, no arc is drawn and
            // only the pointer shows.
            if (sliderPos < 0.48f)
                valueArc = strokedArc (centreX, centreY, arcRadius, angle, gapStart, thickness);
            else if (sliderPos > 0.52f)
                valueArc = strokedArc (centreX, centreY, arcRadius, gapEnd, angle, thickness);
        }
        else if (! isType)
            valueArc = strokedArc (centreX, centreY, arcRadius, trackStart, angle, thickness);

        g.setColour (valueColour.brighter (0.1f));
        g.fillPath (valueArc);

        juce::Path pointer;
        // A bar from 0.73 r to 0.08 r above the centre, so it stops just short of the middle;
        // rotating it by the angle makes angle 0 point straight up.
        pointer.addRectangle (-0.5f * pointerWidth, -0.73f * radius, pointerWidth, pointerLength);
        pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centreX, centreY));
        g.setColour (valueColour);
        g.fillPath (pointer.createPathWithRoundedCorners (1.0f));
    }

    if (hover && active && ! isType)
    {
        // The bracket shape is scaled to fit the knob area with its proportions kept, so it frames
        // the knob and not the caption.
        const auto& box = brackets.knobBrackets;
        g.setColour (juce::Colour (0xffaaaaaa));
        g.strokePath (box, juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                      box.getTransformToScaleToFit (knobArea, true, juce::Justification::centred));
    }

    const auto alpha = active ? 1.0f : 0.35f;
    if (! isType)
    {
        g.setColour (textColour.withAlpha (alpha));
        // The caption font is 63 % of the caption strip's height, and the text is drawn one pixel
        // lower.
        g.setFont (KwLookDrawing::boldWithPointHeight ("SemiBold", 0.63f * (float) c));
        drawFittedLine (g, name, captionArea.translated (0, 1), juce::Justification::centredTop);
    }
    else
    {
        // The filter type chooser names its three positions instead of a caption.
        const auto h1 = juce::jmin (h, (int) (0.15f * (float) h));
        const auto m = (int) (0.08f * (float) w);
        const auto w1 = juce::jmax (0, w - 2 * m);
        g.setColour (textColour.withAlpha (alpha).darker (0.3f));
        g.setFont (KwLookDrawing::boldWithPointHeight ("Bold", 0.9f * (float) h1));
        const juce::Rectangle<int> bottomRow (m, h - h1, w1, h1);
        drawFittedLine (g, "LP", bottomRow, juce::Justification::bottomLeft);
        drawFittedLine (g, "HP", bottomRow, juce::Justification::bottomRight);
        drawFittedLine (g, "BP", { m, (int) (0.28f * (float) (h - h1)), w1, h1 }, juce::Justification::centred);
    }

    // The -/+ marks fill the band from 85 % to 99 % of the height and are hidden while hovered;
    // they still show on an inactive slider.
    if (isDetent && ! hover)
    {
        const auto m = (int) (0.08f * (float) w);
        const auto y0 = (int) (0.85f * (float) h);
        const auto y1 = (int) (0.99f * (float) h);
        const juce::Rectangle<int> marks (m, y0, juce::jmax (0, w - 2 * m), juce::jmax (0, y1 - y0));
        g.setColour (textColour.withAlpha ((juce::uint8) 0x8c));
        g.setFont (KwLookDrawing::boldWithPointHeight ("SemiBold", 0.96f * (float) marks.getHeight()));
        drawFittedLine (g, "-", marks, juce::Justification::left);
        drawFittedLine (g, "+", marks, juce::Justification::right);
    }
}
