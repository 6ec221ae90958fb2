/*
 * Stands in for an effect-unit panel. It ignores the state tree, the preset folder and the loading
 * flag, keeps only the band and unit indices, and paints a plain body with a 28 px title bar.
 */
#include "KwUnitPanelStandIn.h"

KwUnitPanelStandIn::KwUnitPanelStandIn (juce::AudioProcessorValueTreeState&, int bandIndex, int unitIndex,
                                        juce::String, const juce::Value&)
    : band (bandIndex), unit (unitIndex)
{
    // The label is one-based: unit 0 shows "Unit 1".
    setName ("Unit " + juce::String (unit + 1));
}

void KwUnitPanelStandIn::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (2));
    g.setColour (theme->getColour (5));
    g.fillRect (getLocalBounds().removeFromTop (juce::jmin (getHeight(), 28)));
    g.setColour (juce::Colour (0xffa5a5a5));
    g.drawText (getName(), getLocalBounds().removeFromTop (28).reduced (8, 0), juce::Justification::centredLeft);
}
