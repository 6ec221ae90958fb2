#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A combo box whose menu closes when the host hides the plug-in's window (KwMenuWatch): the
// framework opens it as a window of the desktop.
class KwWatchedComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    void showPopup() override;
};
