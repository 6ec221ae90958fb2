#include "KwCLAF_SectionLabel.h"

#include "KwLookDrawing.h"

void KwCLAF_SectionLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto h = (float) label.getHeight();
    KwLookDrawing::drawLabel (g, label,
                              { juce::Font ("Bold", 1.01f * h, juce::Font::bold),
                                label.findColour (juce::Label::textColourId), label.getLocalBounds(),
                                label.getJustificationType(), 0.5f });
}
