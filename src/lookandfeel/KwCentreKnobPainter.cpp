/*
 * Paints a rotary knob split at twelve o'clock from the slider's own size and colours. The layers
 * go in this order: background, track, value arc, gradient body, pointer bar and, while hovered,
 * the bracket outline. paint lays the knob out below knobTop and rebuilds the track in the
 * caller's path on every call. It adds the value arc only for an enabled slider whose value is off
 * the centre. paintPointer draws the pointer on its own and needs nothing else set up.
 */
#include "KwCentreKnobPainter.h"

void KwCentreKnobPainter::paint (juce::Graphics& g, juce::Slider& slider, int knobTop, int width, float sliderPos,
                                 float startAngle, float endAngle, const Style& style, juce::Path& trackPath,
                                 const juce::Path& brackets)
{
    const int W = slider.getWidth();
    const int H = slider.getHeight();
    // The knob gets what is left below knobTop. With H 60 and knobTop 2, k is 58, r is 29 and the
    // centre sits at y 31. A knobTop at or past the bottom leaves k at 0.
    const int top = juce::jmin (H, knobTop);
    const int k = juce::jmax (0, H - knobTop);
    const float r = (float) k / 2.0f;
    const float cx = (float) W / 2.0f;
    const float cy = (float) top + r;
    const juce::Rectangle<float> knobArea (0.0f, (float) top, (float) W, (float) k);
    const float arcRadius = 0.95f * r;
    // The stroke width comes from the drawing width: a width of 100 with 0.089 gives 8.9 px, and
    // never less than 1.
    const juce::PathStrokeType trackStroke (juce::jmax (1.0f, style.trackThickness * (float) width),
                                            juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    trackPath.clear();
    trackPath.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, trackStart, gapLeft, true);
    trackPath.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, gapRight, trackEnd, true);
    // The path is stroked into itself, so trackPath ends as a filled outline of both track halves,
    // which fillPath then draws.
    trackStroke.createStrokedPath (trackPath, trackPath);

    // sliderPos 0.5 puts the angle halfway between the start and end angles.
    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    const bool enabled = slider.isEnabled();
    const bool hover = slider.isMouseOverOrDragging() && enabled;

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRect (slider.getLocalBounds());
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.fillPath (trackPath);

    const double value = slider.getValue();
    // The centre test uses the slider's raw value, not sliderPos. Below 0.5 the arc runs from the
    // gap's left edge to the pointer's angle, above 0.5 from its right edge. At exactly 0.5, or
    // when disabled, no arc is drawn.
    if (enabled && value != 0.5)
    {
        juce::Path valueArc;
        valueArc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, value < 0.5 ? gapLeft : gapRight, angle, true);
        juce::PathStrokeType (juce::jmax (1.0f, style.valueThickness * (float) width), juce::PathStrokeType::mitered,
                              juce::PathStrokeType::butt)
            .createStrokedPath (valueArc, valueArc);
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.fillPath (valueArc);
    }

    // The body's radius is 61 % of r, shaded from light at its top to dark at its bottom.
    const float bodyRadius = 0.61f * r;
    juce::Path body;
    body.addCentredArc (cx, cy, bodyRadius, bodyRadius, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8b8b8b), cx, cy - bodyRadius, juce::Colour (0xff555555),
                                             cx, cy + bodyRadius, false));
    g.fillPath (body);

    // The bar is placed relative to the centre. For r 29 it is 9.28 px wide and runs from 20.3 px
    // to about 2 px above the centre.
    if (enabled)
        paintPointer (g, { cx, cy }, angle, { -0.16f * r, -0.7f * r, 0.32f * r, 0.63f * r }, juce::Colour (0xff383838),
                      1.0f);

    if (hover)
    {
        g.setColour (juce::Colour (0xffaaaaaa));
        // The brackets are scaled uniformly and centred to fit the whole knob area.
        g.strokePath (brackets,
                      juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                      brackets.getTransformToScaleToFit (knobArea, true, juce::Justification::centred));
    }
}

void KwCentreKnobPainter::paintPointer (juce::Graphics& g, juce::Point<float> centre, float angle,
                                        juce::Rectangle<float> bar, juce::Colour outline, float outlineWidth)
{
    juce::Path pointer;
    pointer.addRectangle (bar);
    // The bar is rotated about the origin and then moved to the centre. Since the bar points up,
    // angle 0 is twelve o'clock, as in the arcs.
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    // Corners are rounded after the transform, so the 2 px radius is in screen pixels.
    pointer = pointer.createPathWithRoundedCorners (2.0f);
    g.setColour (juce::Colours::white.darker (0.1f));
    g.fillPath (pointer);
    g.setColour (outline);
    g.strokePath (pointer, juce::PathStrokeType (outlineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
