/*
 * Draws the small modulation-depth knob. The constructor maps each source tag to its digit; every
 * drawing looks up the slider's text-value suffix there and picks one of two paths. An assigned
 * slot gets a disc, a split ring, a depth pie and the digit; any other suffix gets the target
 * icon. drawRotarySlider first rebuilds the ring geometry into members that drawAssigned reads,
 * then both paths share the hover brackets drawn last.
 */
#include "KwCLAF_ModKnob.h"

#include "KwLookDrawing.h"

#include "resources/KwIcons.h"

namespace
{
const juce::PathStrokeType bracketStroke (float width)
{
    return { width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}
} // namespace

KwCLAF_ModKnob::KwCLAF_ModKnob()
{
    // The digit is everything after the first character, e.g. "L3" gives "3"; a tag not listed
    // here, "-" included, finds nothing.
    for (const auto* tag : { "L1", "L2", "L3", "L4", "E1", "E2", "M1", "M2", "M3", "M4" })
        sourceDigits[tag] = juce::String (tag).substring (1);
}

KwCLAF_ModKnob::~KwCLAF_ModKnob() = default;

juce::String KwCLAF_ModKnob::digitFor (const juce::String& suffix) const
{
    const auto found = sourceDigits.find (suffix);
    return found != sourceDigits.end() ? found->second : juce::String();
}

juce::Font KwCLAF_ModKnob::getSliderPopupFont (juce::Slider& slider)
{
    // The popup text is bold at 70 % of the slider's height, rounded to whole points.
    return juce::Font ("Bold", (float) juce::roundToInt ((float) slider.getHeight() * 0.7f), juce::Font::bold);
}

int KwCLAF_ModKnob::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::below;
}

void KwCLAF_ModKnob::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto digit = digitFor (slider.getTextValueSuffix());
    const bool hover = slider.isMouseOverOrDragging() && slider.isEnabled();

    // The radius is half the smaller side, with integer halving, e.g. 25 x 30 gives 12.
    ringRadius = (float) juce::jmin (width / 2, height / 2);
    ringCentreX = (float) x + 0.5f * (float) width;
    ringCentreY = (float) y + 0.5f * (float) height;
    ringSquare = { ringCentreX - ringRadius, ringCentreY - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius };
    ringPath.clear();
    // Two halves of 0.9 pi each leave 0.1 pi gaps centred at twelve and six o'clock; the hole is
    // 72 % of the radius.
    ringPath.addPieSegment (ringSquare, leftHalfStart, leftHalfEnd, innerProportion);
    ringPath.addPieSegment (ringSquare, rightHalfStart, rightHalfEnd, innerProportion);
    // Bracket stroke is 8 % of the width, at least 1 px.
    bracketWidth = juce::jmax (1.0f, 0.08f * (float) width);

    // An empty digit means the suffix named no known source.
    if (digit.isNotEmpty())
        drawAssigned (g, slider, digit, sliderPos, rotaryStartAngle, rotaryEndAngle);
    else
        drawUnassigned (g, slider);

    if (hover)
    {
        auto frame = brackets.modKnobBrackets;
        frame.applyTransform (frame.getTransformToScaleToFit (slider.getLocalBounds().toFloat(), true,
                                                              juce::Justification::centred));
        g.setColour (juce::Colour (0xffaaaaaa));
        g.strokePath (frame, bracketStroke (bracketWidth));
    }
}

void KwCLAF_ModKnob::drawAssigned (juce::Graphics& g, juce::Slider& slider, const juce::String& digit,
                                   float sliderPos, float rotaryStartAngle, float rotaryEndAngle)
{
    const int w = slider.getWidth();
    const int h = slider.getHeight();
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    // The disc is inset by 16 % of the height on every side.
    const int discInset = (int) (0.16f * (float) h);
    g.setColour (slider.findColour (juce::Slider::textBoxBackgroundColourId));
    g.fillEllipse ((float) discInset, (float) discInset, (float) juce::jmax (0, w - 2 * discInset),
                   (float) juce::jmax (0, h - 2 * discInset));

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.fillPath (ringPath);

    // A position of 0.5 means zero depth, so nothing is drawn there.
    if (slider.isEnabled() && sliderPos != 0.5f)
    {
        // The pie starts 0.1 rad off twelve o'clock, where the ring halves begin.
        const float depthAngle = (rotaryEndAngle - rotaryStartAngle) * (sliderPos - 0.5f);
        juce::Path pie;
        pie.addPieSegment (ringSquare, sliderPos < 0.5f ? -0.1f : 0.1f, depthAngle, innerProportion);
        g.setColour (slider.findColour (juce::Slider::trackColourId).brighter (0.05f).withAlpha ((juce::uint8) 0xc4));
        g.fillPath (pie);
    }

    // The text box is inset by 25 % of the width on all four sides, vertically too.
    const int textInset = (int) (0.25f * (float) w);
    const juce::Rectangle<int> textBox (textInset, textInset, juce::jmax (0, w - 2 * textInset),
                                        juce::jmax (0, h - 2 * textInset));
    g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
    g.setFont (KwLookDrawing::boldWithPointHeight ("Numb", (float) textBox.getHeight()));
    // The digit uses the box height as its point size and may squeeze to 30 % before truncation.
    g.drawFittedText (digit, textBox, juce::Justification::centred, 1, 0.3f);
}

void KwCLAF_ModKnob::drawUnassigned (juce::Graphics& g, juce::Slider& slider)
{
    const float w = (float) slider.getWidth();
    const float h = (float) slider.getHeight();
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    // The icon is inset by 9.3 % of the width on every side.
    const float inset = 0.093f * w;
    juce::Rectangle<float> area (inset, inset, juce::jmax (0.0f, w - 2.0f * inset), juce::jmax (0.0f, h - 2.0f * inset));
    // One pixel is trimmed from the bottom, or the whole height if it is less.
    area.removeFromBottom (juce::jmin (1.0f, area.getHeight()));

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    KwLookDrawing::fillIcon (g, KwIcons::svgTarget, area);
}
