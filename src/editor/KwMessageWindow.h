#pragma once

#include "widgets/VuVOZIR2_GuiBase.h"

#include <array>

// The About overlay: blacks out the whole window and shows its text in a box of the accent
// colour. Any click on it, or Escape, asks the window to put it away.
class KwMessageWindow : public VuVOZIR2_GuiBase
{
public:
    static constexpr int maxLines = 10;

    KwMessageWindow (juce::String text, juce::Colour boxColour, juce::Colour textColour, juce::Colour spare1,
                     juce::Colour spare2, juce::Colour spare3, juce::Colour spare4);
    ~KwMessageWindow() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    juce::Rectangle<int> textArea;
    juce::Rectangle<int> boxArea;
    const juce::String message;
    // Box and text colour; the other four are carried for callers that pass them and never drawn.
    const std::array<juce::Colour, 6> colours;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwMessageWindow)
};
