#pragma once

#include "KwCLAF_Base.h"
#include "resources/KwIcons.h"

// Draws the top bar's buttons: "<", ">", "Menu", "Undo" and "Redo" as icons, any other text (the
// version, the preset name, "Save", "Save as") as a caption, in a rounded box whose corners are
// square where the button joins its neighbour.
class KwCLAF_PresetButton : public KwCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    // The icon a text stands for and its margin as a share of the height; nullptr for a caption.
    static const KwIcons::Icon* iconFor (const juce::String& text, float& marginFactor);
};
