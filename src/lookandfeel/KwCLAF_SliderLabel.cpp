#include "KwCLAF_SliderLabel.h"

#include "KwLookDrawing.h"

void KwCLAF_SliderLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // isEnabled() is false too when a parent is disabled, so a whole panel dims its captions.
    const auto alpha = label.isEnabled() ? 1.0f : 0.35f;
    KwLookDrawing::drawLabel (g, label,
                              { juce::Font ("Bold", 1.05f * (float) label.getHeight(), juce::Font::bold),
                                label.findColour (juce::Label::textColourId).withAlpha (alpha), label.getLocalBounds(),
                                juce::Justification::centred, 0.5f });
}
