/*
 * Paints a slot as a plain fill of its depth background colour and binds to no parameters.
 */
#include "KwModSlotStandIn.h"

// Accepts the parameter tree and indexes and ignores them all.
void KwModSlotStandIn::setAttachments (juce::AudioProcessorValueTreeState&, int, int, int, int) {}

void KwModSlotStandIn::setDepthBackground (juce::Colour colour)
{
    depthBackground = colour;
    repaint();
}

void KwModSlotStandIn::paint (juce::Graphics& g)
{
    g.fillAll (depthBackground);
}
