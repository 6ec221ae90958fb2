#include "KwCLAF_EqLabel.h"

KwCLAF_EqLabel::KwCLAF_EqLabel()
{
    // Level line on the right, splitting into a raised and a lowered branch on the left: a low
    // shelf drawn with both boost and cut.
    shelfIcon.startNewSubPath (60.0f, 15.0f);
    shelfIcon.lineTo (52.0f, 15.0f);
    shelfIcon.lineTo (47.0f, 10.5f);
    shelfIcon.lineTo (40.0f, 10.5f);
    shelfIcon.startNewSubPath (52.0f, 15.0f);
    shelfIcon.lineTo (47.0f, 19.5f);
    shelfIcon.lineTo (40.0f, 19.5f);

    // A level line with a raised and a lowered arc between 15 and 85: a peak filter.
    bellIcon.startNewSubPath (-10.0f, 15.0f);
    bellIcon.lineTo (15.0f, 15.0f);
    bellIcon.quadraticTo (50.0f, -16.5f, 85.0f, 15.0f);
    bellIcon.lineTo (110.0f, 15.0f);
    bellIcon.startNewSubPath (15.0f, 15.0f);
    bellIcon.quadraticTo (50.0f, 46.5f, 85.0f, 15.0f);
}

juce::Path KwCLAF_EqLabel::iconFor (const juce::String& text, float width, float height) const
{
    const float inset = 0.17f * height;
    const juce::Rectangle<float> shelfArea (inset, inset, juce::jmax (0.0f, width - 2.0f * inset),
                                            juce::jmax (0.0f, height - 2.0f * inset));
    juce::Path icon;
    juce::Rectangle<float> area;

    if (text == "low")
    {
        icon = shelfIcon;
        area = shelfArea;
    }
    else if (text == "mid")
    {
        icon = bellIcon;
        area = { 0.0f, 0.0f, width, height };
    }
    else if (text == "high")
    {
        // Half a turn about the area's centre, written as the exact point reflection.
        area = shelfArea;
        const auto centre = area.getCentre();
        icon = shelfIcon;
        icon.applyTransform (juce::AffineTransform (-1.0f, 0.0f, 2.0f * centre.x, 0.0f, -1.0f, 2.0f * centre.y));
    }
    else
    {
        return {};
    }

    icon.applyTransform (icon.getTransformToScaleToFit (area, true, juce::Justification::centred));
    return icon;
}

void KwCLAF_EqLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const auto icon = iconFor (label.getText(), (float) label.getWidth(), (float) label.getHeight());
    if (icon.isEmpty())
        return;
    g.setColour (label.findColour (juce::Label::textColourId));
    g.strokePath (icon, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
