/*
 * Fills the area with theme colour 0, then fills a field two pixels in with colour 5, framed by a
 * one-pixel line in colour 1.
 */
#include "KwPanelStandIn.h"

KwPanelStandIn::KwPanelStandIn (const juce::String& name)
{
    setName (name);
}

KwPanelStandIn::~KwPanelStandIn() = default;

void KwPanelStandIn::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (0));
    g.setColour (theme->getColour (5));
    g.fillRect (getLocalBounds().reduced (2));
    g.setColour (theme->getColour (1));
    g.drawRect (getLocalBounds().reduced (2), 1);
}
