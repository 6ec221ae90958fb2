/*
 * Hands every title label to the shared bold-caption drawing with a factor of 0.97.
 */
#include "KwCLAF_LogoLabel.h"

#include "KwLookDrawing.h"

void KwCLAF_LogoLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    KwLookDrawing::drawBoldCaptionLabel (g, label, 0.97f);
}
