#pragma once

#include "KwCLAF_Base.h"

// Draws the effect-type chooser: a flat box with an up/down marker at its right. Its menu is the
// base's, in the colours the effect-unit panels write into this look's own table.
class KwCLAF_FlatMenu : public KwCLAF_Base
{
public:
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
};
