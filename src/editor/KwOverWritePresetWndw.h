#pragma once

#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_FlatButton.h"

#include <array>

class KwPluginMenuPanel;

// The content of the Save call-out: "Overwrite existing file?" with a button to overwrite and
// one to save under a new name.
class KwOverWritePresetWndw : public VuVOZIR2_GuiBase
{
public:
    enum Command
    {
        overwriteCommand = 0,
        saveAsNewCommand = 1
    };

    static constexpr int saveCommand = 100000001;
    static constexpr int saveAsCommand = 100000002;

    KwOverWritePresetWndw (KwPluginMenuPanel& owner, juce::String message, juce::Colour background,
                           juce::Colour text, juce::Colour spare1, juce::Colour spare2, juce::Colour spare3,
                           juce::Colour spare4);
    ~KwOverWritePresetWndw() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    // Clicks between the buttons must not fall through to the call-out's dismissal.
    void mouseDown (const juce::MouseEvent&) override {}

    // Starts the chosen save, then closes the call-out.
    void exitWndw (juce::Button* button);

    juce::SharedResourcePointer<KwCLAF_FlatButton> buttonLook;
    juce::Rectangle<int> textArea, overwriteArea, saveAsNewArea;
    const juce::String message;
    const std::array<juce::Colour, 6> colours;
    juce::TextButton overwriteButton { "Overwrite" };
    juce::TextButton saveAsNewButton { "Save as new" };
    // The call-out may outlive the bar for a moment while the framework takes it down.
    juce::Component::SafePointer<KwPluginMenuPanel> owner;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwOverWritePresetWndw)
};
