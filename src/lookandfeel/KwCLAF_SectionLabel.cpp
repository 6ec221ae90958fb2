/*
 * Hands every section label to the shared bold-caption drawing with a factor of 1.01.
 */
#include "KwCLAF_SectionLabel.h"

#include "KwLookDrawing.h"

void KwCLAF_SectionLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    KwLookDrawing::drawBoldCaptionLabel (g, label, 1.01f);
}
