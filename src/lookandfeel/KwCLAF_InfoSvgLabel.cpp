/*
 * Fills the label's background, then the info icon in light grey, fitted into the label's whole
 * area.
 */
#include "KwCLAF_InfoSvgLabel.h"

#include "KwLookDrawing.h"

void KwCLAF_InfoSvgLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    g.setColour (juce::Colour (0xffcccccc));
    KwLookDrawing::fillIcon (g, KwIcons::infoSvgData, label.getLocalBounds().toFloat());
}
