#include "KwCLAF_LogoLabel.h"

#include "KwLookDrawing.h"

void KwCLAF_LogoLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto h = (float) label.getHeight();
    KwLookDrawing::drawLabel (g, label,
                              { juce::Font ("Bold", 0.97f * h, juce::Font::bold),
                                label.findColour (juce::Label::textColourId), label.getLocalBounds(),
                                label.getJustificationType(), 0.5f });
}
