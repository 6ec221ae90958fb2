/*
 * Draws a vertical fader in a single linear-slider pass. It layers the background, a full-length
 * rounded track, the value line rising from the bottom to the thumb, and a two-tone thumb. The
 * value line and the thumb's light centre line appear only while the slider is enabled; corner
 * brackets appear only while it is also hovered or dragged. The sizing rules live in two public
 * static helpers that need no instance.
 */
#include "KwCLAF_MixLevSlider.h"

KwCLAF_MixLevSlider::~KwCLAF_MixLevSlider() = default;

float KwCLAF_MixLevSlider::trackThickness (int width)
{
    // Example: width 20 gives 2.6 px; width 100 gives 13, clamped to 12.
    return juce::jlimit (2.0f, 12.0f, 0.13f * (float) width);
}

juce::Rectangle<float> KwCLAF_MixLevSlider::thumbArea (int sliderWidth, int sliderHeight, juce::Point<float> value)
{
    // The thumb is 84 % of the slider's width and 19 % of its height, truncated to whole pixels,
    // and is taken from the whole slider rather than the drawing area.
    const auto thumbWidth = (float) juce::jmax (0, (int) (0.84f * (float) sliderWidth));
    const auto thumbHeight = (float) juce::jmax (0, (int) (0.19f * (float) sliderHeight));
    return juce::Rectangle<float> (thumbWidth, thumbHeight).withCentre (value);
}

void KwCLAF_MixLevSlider::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float xc = (float) x + 0.5f * (float) width;
    const bool enabled = slider.isEnabled();
    const float thickness = trackThickness (width);
    const juce::PathStrokeType round (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    juce::Path track;
    track.startNewSubPath (xc, (float) (y + height));
    track.lineTo (xc, (float) y);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.strokePath (track, round);

    // For a linear slider, sliderPos is the y pixel of the value, so the value line runs from the
    // bottom edge up to it.
    const juce::Point<float> value (xc, sliderPos);
    if (enabled)
    {
        juce::Path line;
        line.startNewSubPath (xc, (float) (y + height));
        line.lineTo (value);
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        // The value line is 3 px thinner than the track, but at least 1 px, so the track shows as
        // a rim around it.
        g.strokePath (line, juce::PathStrokeType (juce::jmax (thickness - 3.0f, 1.0f), juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    const auto thumb = thumbArea (slider.getWidth(), slider.getHeight(), value);
    g.setColour (juce::Colour (0xff151515));
    g.fillRoundedRectangle (thumb, 4.0f);
    // The lighter face is inset by 8 % of the thumb height, leaving a dark rim.
    const float rim = 0.08f * thumb.getHeight();
    g.setColour (juce::Colour (0xff505050));
    g.fillRoundedRectangle (thumb.reduced (rim), 4.0f);

    if (enabled)
    {
        // The centre line is inset 5 % of the width horizontally and 41 % of the height
        // vertically, leaving a strip 18 % as tall, e.g. 3.4 px on a 19 px thumb.
        const auto centreLine = thumb.reduced (juce::jmax (1.0f, 0.05f * thumb.getWidth()),
                                               juce::jmax (1.0f, 0.41f * thumb.getHeight()));
        g.setColour (juce::Colour (0xffdddddd));
        g.fillRoundedRectangle (centreLine, 2.0f);
    }

    if (enabled && slider.isMouseOverOrDragging())
    {
        auto frame = brackets.faderBrackets;
        // The bracket path is defined in a boxSize square and stretched separately in x and y to
        // the slider's full size.
        frame.applyTransform (juce::AffineTransform::scale ((float) slider.getWidth() / KnobPathHelper::boxSize,
                                                            (float) slider.getHeight() / KnobPathHelper::boxSize));
        g.setColour (juce::Colour (0xffaaaaaa));
        g.strokePath (frame, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}
