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
    // The menu's rows at the height the chooser's owner gives in the property below, so that
    // they are read at the size of the content around them like every other menu; the chooser's
    // own text is far smaller. Without the property, the framework's rule (the text's height).
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    static const juce::Identifier& menuItemHeightProperty();
};
