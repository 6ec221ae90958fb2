/*
 * Draws a rotary slider as text alone. The background is filled first, then a dark wash while
 * hovered or dragged. A grey "Smooth :" caption fills the top share and the value sits centred
 * along the bottom. valueText builds that value text.
 */
#include "KwCLAF_SmthSlider.h"

#include "KwLookDrawing.h"

#include <cmath>

KwCLAF_SmthSlider::~KwCLAF_SmthSlider() = default;

juce::String KwCLAF_SmthSlider::valueText (double value)
{
    // The value is floored before the sign is dropped: 0.057 gives 5, so "005 %", and -0.2 gives
    // -20, so "020 %".
    const auto percent = (juce::int64) std::abs (std::floor (value * 100.0));
    return juce::String (percent).paddedLeft ('0', 3) + " %";
}

void KwCLAF_SmthSlider::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                          juce::Slider& slider)
{
    const int w = slider.getWidth();
    const int h = slider.getHeight();
    // The value takes 57 % of the height and the caption the rest: a height of 40 gives 22 and 18.
    const int valueHeight = juce::jmin (h, (int) (0.57f * (float) h));
    const int captionHeight = h - valueHeight;

    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));
    if (slider.isMouseOverOrDragging())
        g.fillAll (juce::Colour (0x33000000));

    g.setColour (juce::Colour (0xff999999));
    g.setFont (KwLookDrawing::boldWithPointHeight ("SemiBold", 0.75f * (float) captionHeight));
    g.drawFittedText ("Smooth :", { 0, 0, w, captionHeight }, juce::Justification::topLeft, 1, 0.3f);

    g.setColour (slider.findColour (juce::Slider::textBoxTextColourId));
    g.setFont (KwLookDrawing::boldWithPointHeight ("SemiBold", 0.8f * (float) valueHeight));
    g.drawFittedText (valueText (slider.getValue()), { 0, captionHeight, w, valueHeight },
                      juce::Justification::centredBottom, 1, 0.3f);
}
