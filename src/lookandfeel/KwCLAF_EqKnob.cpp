/*
 * Draws an equaliser knob inside the slider's own bounds. The top 30% holds the caption. Below it
 * come a split track arc, a value arc growing out of the centre gap, a dark disc with a shaded
 * face and a pointer, hover brackets, and -/+ marks on detent knobs. Detent knobs are found
 * through the shared FxUnitShared names, so the marks match the knobs that snap to centre. A knob
 * named "----" is inactive: it gets only the track, the bare disc and a dimmed caption.
 */
#include "KwCLAF_EqKnob.h"

#include "KwCentreKnobPainter.h"

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// The centre gap: 5.4 degrees each side of twelve o'clock.
constexpr float trackStart = 1.2f * pi;
constexpr float gapLeft = 1.97f * pi;
constexpr float gapRight = 2.03f * pi;
// The track spans 1.6 pi (288 degrees) in the framework's clockwise-from-top angles, with 2 pi at
// twelve o'clock.
constexpr float trackEnd = 2.8f * pi;

// Butt caps end each stroked arc flat, exactly at its angle, so the gap edges stay sharp.
juce::PathStrokeType strokeOf (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}
} // namespace

// Names from the three bands share one caption, so "FreqMid" shows "Freq". Any other name, "----"
// included, is shown as it stands.
juce::String KwCLAF_EqKnob::captionFor (const juce::String& name)
{
    if (name == "FreqLo" || name == "FreqMid" || name == "FreqHi")
        return "Freq";
    if (name == "GainLo" || name == "GainMid" || name == "GainHi")
        return "Gain";
    return name;
}

void KwCLAF_EqKnob::drawRotarySlider (juce::Graphics& g, int, int, int width, int, float sliderPos,
                                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto name = slider.getName();
    const bool detent = detentNames->centreDetentNames.contains (name);
    const int W = slider.getWidth();
    const int H = slider.getHeight();
    // With H = 50: caption 15, gap 1, top 16 and k = 34, so r = 17 and the arc radius is 16.15.
    const int caption = juce::jmax (0, H - (int) (0.7f * (float) H));
    const int gap = juce::jmax (1, (int) (0.03f * (float) H));
    const int top = juce::jmin (H, caption + gap);
    const int k = juce::jmax (0, H - (caption + gap));
    const float r = (float) k / 2.0f;
    const float cx = (float) W / 2.0f;
    const float cy = (float) top + r;
    const juce::Rectangle<float> knobArea (0.0f, (float) top, (float) W, (float) k);
    const float arcRadius = 0.95f * r;
    // The thickness comes from the width the framework passes, not from W, and is never below 1.
    const auto arcStroke = strokeOf (juce::jmax (1.0f, 0.08f * (float) width));

    trackPath.clear();
    trackPath.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, trackStart, gapLeft, true);
    trackPath.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, gapRight, trackEnd, true);
    // Stroked in place, so trackPath now holds the filled outline of both arcs. It is cleared and
    // rebuilt on every paint.
    arcStroke.createStrokedPath (trackPath, trackPath);

    // The pointer angle interpolates linearly: at sliderPos 0.25 it lies a quarter of the way from
    // the start angle to the end angle.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const bool enabled = slider.isEnabled();
    const bool hover = slider.isMouseOverOrDragging() && enabled;
    const bool active = enabled && name != "----";

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRect (slider.getLocalBounds());
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.fillPath (trackPath);

    // Between 0.48 and 0.52 no value arc is drawn. Below that range the arc runs from the pointer
    // angle to the gap's left edge, and above it from the gap's right edge to the pointer.
    if (active && (sliderPos < 0.48f || sliderPos > 0.52f))
    {
        juce::Path valueArc;
        if (sliderPos < 0.48f)
            valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, angle, gapLeft, true);
        else
            valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, gapRight, angle, true);
        arcStroke.createStrokedPath (valueArc, valueArc);
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.fillPath (valueArc);
    }

    const float discRadius = 0.7f * r;
    // Zero only when k is zero, that is, when the slider has no room below its caption.
    if (discRadius > 0.0f)
    {
        juce::Path disc;
        disc.addCentredArc (cx, cy, discRadius, discRadius, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
        disc.closeSubPath();
        g.setColour (juce::Colour (0xff282828));
        g.fillPath (disc);

        if (active)
        {
            const float faceRadius = 0.85f * discRadius;
            // The face is the disc scaled by 0.85 about the centre. Its gradient runs light to
            // dark across exactly its own diameter.
            disc.applyTransform (juce::AffineTransform::scale (0.85f, 0.85f, cx, cy));
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa2a2a2), cx, cy - faceRadius,
                                                     juce::Colour (0xff606060), cx, cy + faceRadius, false));
            g.fillPath (disc);
        }
    }

    // The pointer box is given as multiples of r, so it scales with the knob.
    if (active)
        KwCentreKnobPainter::paintPointer (g, { cx, cy }, angle, { -0.155f * r, -0.65f * r, 0.31f * r, 0.59f * r },
                                           juce::Colour (0xff202020), 1.0f);

    // No brackets on the knob named "Type" or on inactive knobs. They are scaled to the knob area
    // with the aspect kept.
    if (hover && active && name != "Type")
    {
        const auto& brackets = knobPaths.knobBrackets;
        g.setColour (juce::Colour (0xffaaaaaa));
        g.strokePath (brackets, strokeOf (1.1f),
                      brackets.getTransformToScaleToFit (knobArea, true, juce::Justification::centred));
    }

    const auto textColour = slider.findColour (juce::Slider::textBoxTextColourId);
    g.setColour (textColour.withAlpha (active ? 1.0f : 0.35f));
    g.setFont (juce::Font ("SemiBold", 12.0f, juce::Font::bold).withPointHeight (0.68f * (float) caption));
    g.drawFittedText (captionFor (name), { 0, 1, W, caption }, juce::Justification::centredTop, 1, 0.5f);

    // With H = 50 the marks row runs from y 42 to 49, inside the area the hover brackets span. The
    // marks are left out while the knob is hovered.
    if (detent && ! hover)
    {
        const int margin = (int) (0.08f * (float) W);
        const int y0 = (int) (0.85f * (float) H);
        const int y1 = (int) (0.99f * (float) H);
        const juce::Rectangle<int> marks (margin, y0, juce::jmax (0, W - 2 * margin), juce::jmax (0, y1 - y0));
        g.setColour (textColour.withAlpha ((juce::uint8) 0x8c));
        g.setFont (juce::Font ("SemiBold", 12.0f, juce::Font::bold).withPointHeight (0.96f * (float) marks.getHeight()));
        g.drawFittedText ("-", marks, juce::Justification::left, 1, 0.5f);
        g.drawFittedText ("+", marks, juce::Justification::right, 1, 0.5f);
    }
}

// Value bubble only above, as on the strip knobs.
int KwCLAF_EqKnob::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}
