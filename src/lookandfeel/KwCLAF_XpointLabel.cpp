/*
 * Draws the caption in bold at the label's full height.
 */
#include "KwCLAF_XpointLabel.h"

#include "KwLookDrawing.h"

void KwCLAF_XpointLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    KwLookDrawing::drawBoldCaptionLabel (g, label, 1.0f);
}
