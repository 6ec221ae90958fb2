/*
 * Paints a captioned rotary knob, recomputing its layout from the slider's size on every call and
 * keeping it in members. It then draws the track, value arc, body, pointer, hover brackets and
 * caption in that order. The slider's name picks the variant: centre-detent names split the track
 * at twelve o'clock and show -/+ marks. "Type" drops the track and value arc and draws filter-type
 * letters instead of a caption. "----" or a disabled slider hides the value arc and pointer and
 * dims the caption.
 */
#include "KwCLAF_FxKnob.h"

#include "KwLookDrawing.h"

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

juce::Font boldFont (float pointHeight)
{
    return KwLookDrawing::boldWithPointHeight ("Bold", pointHeight);
}

const juce::PathStrokeType arcStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}
} // namespace

KwCLAF_FxKnob::KwCLAF_FxKnob()
{
    // Each long name's short caption sits at the same index in the second array; "EnvGain" and
    // "HaasGain" both read "Gain".
    const char* const pairs[][2] = { { "EnvHP", "HP" },     { "EnvLP", "LP" },     { "EnvAtk", "Atk" },
                                     { "EnvRel", "Rel" },   { "EnvGain", "Gain" }, { "EnvSmth", "Smth" },
                                     { "HaasGain", "Gain" } };
    for (const auto& pair : pairs)
    {
        longNames.add (pair[0]);
        shortCaptions.add (pair[1]);
    }
}

KwCLAF_FxKnob::~KwCLAF_FxKnob() = default;

int KwCLAF_FxKnob::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::above;
}

KwCLAF_FxKnob::Geometry KwCLAF_FxKnob::geometryFor (int w, int h, int widthArgument)
{
    juce::ignoreUnused (w);
    Geometry g {};
    // For a 100-pixel-high slider: caption 100 − 70 = 30, gap 3, knob top 33, knob height 67,
    // radius 33.5 and centre y 66.5. The arc is 6.5% of the width argument but at least one pixel.
    g.captionHeight = juce::jmax (0, h - (int) (0.7f * (float) h));
    const int gap = juce::jmax (1, (int) (0.03f * (float) h));
    g.knobTop = juce::jmin (h, g.captionHeight + gap);
    g.knobHeight = juce::jmax (0, h - (g.captionHeight + gap));
    g.radius = (float) g.knobHeight / 2.0f;
    g.centreX = (float) w / 2.0f;
    g.centreY = (float) g.knobTop + g.radius;
    g.arcThickness = juce::jmax (1.0f, 0.065f * (float) widthArgument);
    return g;
}

juce::String KwCLAF_FxKnob::captionFor (const juce::String& name) const
{
    const int index = longNames.indexOf (name);
    // indexOf finds the first match; unknown names are drawn unchanged.
    return index >= 0 ? shortCaptions[index] : name;
}

bool KwCLAF_FxKnob::isCentreDetent (const juce::String& name) const
{
    // The set lives in the one shared object that every holder of a SharedResourcePointer to it
    // sees.
    return shared->centreDetentNames.contains (name);
}

void KwCLAF_FxKnob::drawRotarySlider (juce::Graphics& g, int, int, int width, int, float sliderPos,
                                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto name = slider.getName();
    const bool detent = isCentreDetent (name);
    const bool isType = name == "Type";
    const int w = slider.getWidth();
    const int h = slider.getHeight();

    const auto geometry = geometryFor (w, h, width);
    sliderBounds = { 0, 0, w, h };
    captionArea = { 0, 0, w, geometry.captionHeight };
    knobArea = { 0.0f, (float) geometry.knobTop, (float) w, (float) geometry.knobHeight };
    radius = geometry.radius;
    centreX = geometry.centreX;
    centreY = geometry.centreY;
    pointerLength = 0.55f * radius;
    pointerWidth = 0.27f * radius;
    const float arcRadius = 0.95f * radius;
    const auto stroke = arcStroke (geometry.arcThickness);

    trackPath.clear();
    // Angles run clockwise from twelve o'clock, so the track sweeps 1.6π (288°) from 1.2π to 2.8π,
    // and the gap covers ±0.03π about 2π, which is twelve o'clock.
    if (detent)
    {
        trackPath.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, trackStart, gapStart, true);
        trackPath.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, gapEnd, trackEnd, true);
    }
    else if (! isType)
    {
        trackPath.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, trackStart, trackEnd, true);
    }
    // This replaces the arc with its stroked outline, so fillPath below paints it as a band;
    // "Type" leaves the path empty.
    stroke.createStrokedPath (trackPath, trackPath);

    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const bool enabled = slider.isEnabled();
    const bool hover = slider.isMouseOverOrDragging() && enabled;
    const bool active = enabled && name != "----";

    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.fillPath (trackPath);

    if (active && ! isType)
    {
        juce::Path valueArc;
        // For detent knobs the arc grows outward from the gap; between 0.48 and 0.52 nothing is
        // drawn.
        if (! detent)
            valueArc.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, trackStart, angle, true);
        else if (sliderPos < 0.48f)
            valueArc.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, angle, gapStart, true);
        else if (sliderPos > 0.52f)
            valueArc.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, gapEnd, angle, true);
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.strokePath (valueArc, stroke);
    }

    const float bodyRadius = 0.7f * radius;
    if (bodyRadius > 0.0f)
    {
        juce::Path body;
        // The dark disc is 0.7 of the radius; the face is that disc shrunk to 85% about the
        // centre, lighter at the top.
        body.addCentredArc (centreX, centreY, bodyRadius, bodyRadius, 0.0f, 0.0f, twoPi, true);
        g.setColour (juce::Colour (0xff282828));
        g.fillPath (body);
        body.applyTransform (juce::AffineTransform::scale (0.85f, 0.85f, centreX, centreY));
        const float faceRadius = 0.85f * bodyRadius;
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff909090), centreX, centreY - faceRadius,
                                                 juce::Colour (0xff525252), centreX, centreY + faceRadius, false));
        g.fillPath (body);
    }

    if (active)
    {
        juce::Path pointer;
        // The rectangle is centred on x and runs from 0.59r to 0.04r above the origin, so at angle
        // zero it points to twelve o'clock before it is rotated and moved to the knob's centre.
        pointer.addRectangle (-0.135f * radius, -0.59f * radius, pointerWidth, pointerLength);
        pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centreX, centreY));
        pointer = pointer.createPathWithRoundedCorners (2.0f);
        g.setColour (juce::Colours::white.darker (0.1f));
        g.fillPath (pointer);
        g.setColour (juce::Colour (0xff202020));
        g.strokePath (pointer, arcStroke (0.7f));
    }

    if (hover && active && ! isType)
    {
        auto frame = brackets.knobBrackets;
        frame.applyTransform (frame.getTransformToScaleToFit (knobArea, true, juce::Justification::centred));
        g.setColour (juce::Colour (0xffaaaaaa));
        g.strokePath (frame, arcStroke (1.1f));
    }

    const auto textColour = slider.findColour (juce::Slider::textBoxTextColourId).withAlpha (active ? 1.0f : 0.35f);
    if (isType)
        drawTypeMarks (g, textColour.darker (0.3f), w, h);
    else
        drawCaption (g, name, textColour, w);

    // The -/+ marks hide while the mouse is over an enabled knob or dragging it.
    if (detent && ! hover)
        drawCentreMarks (g, slider.findColour (juce::Slider::textBoxTextColourId).withAlpha ((juce::uint8) 0x8c), w, h);
}

void KwCLAF_FxKnob::drawCaption (juce::Graphics& g, const juce::String& name, juce::Colour colour, int width) const
{
    const int c = captionArea.getHeight();
    g.setColour (colour);
    g.setFont (boldFont (0.63f * (float) c));
    // The caption is 63% of the caption height, one pixel down, on one line, squeezed to no less
    // than half width.
    g.drawFittedText (captionFor (name), { 0, 1, width, c }, juce::Justification::centredTop, 1, 0.5f);
}

void KwCLAF_FxKnob::drawTypeMarks (juce::Graphics& g, juce::Colour colour, int width, int height) const
{
    // For a 100-pixel height, rows are 15 high: LP and HP share the bottom row from 85, and BP is
    // centred in the row starting at 0.28 × 85, so 23.
    const int rowHeight = juce::jmin (height, (int) (0.15f * (float) height));
    const int margin = (int) (0.08f * (float) width);
    const int rowWidth = juce::jmax (0, width - 2 * margin);
    g.setColour (colour);
    g.setFont (boldFont (0.9f * (float) rowHeight));
    const juce::Rectangle<int> bottom (margin, height - rowHeight, rowWidth, rowHeight);
    g.drawFittedText ("LP", bottom, juce::Justification::bottomLeft, 1, 0.5f);
    g.drawFittedText ("HP", bottom, juce::Justification::bottomRight, 1, 0.5f);
    g.drawFittedText ("BP", { margin, (int) (0.28f * (float) (height - rowHeight)), rowWidth, rowHeight },
                      juce::Justification::centred, 1, 0.5f);
}

void KwCLAF_FxKnob::drawCentreMarks (juce::Graphics& g, juce::Colour colour, int width, int height) const
{
    const int margin = (int) (0.08f * (float) width);
    // For a 100-pixel height the marks fill the row from 85 to 99 in a 13.44-point font, inside
    // margins of 8% of the width.
    const int top = (int) (0.85f * (float) height);
    const int bottom = (int) (0.99f * (float) height);
    const juce::Rectangle<int> row (margin, top, juce::jmax (0, width - 2 * margin), juce::jmax (0, bottom - top));
    g.setColour (colour);
    g.setFont (boldFont (0.96f * (float) row.getHeight()));
    g.drawFittedText ("-", row, juce::Justification::left, 1, 0.5f);
    g.drawFittedText ("+", row, juce::Justification::right, 1, 0.5f);
}
