#pragma once

#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_PresetButton.h"

#include <array>

class Vuvozir2AudioProcessorEditor;

// The strip across the top of the window: version, plug-in menu, preset name with its menu and
// arrows, Save (with its overwrite question), Save as, Undo and Redo. It decides nothing itself:
// every click goes to the window above it or to the processor's undo history.
class KwPluginMenuPanel : public VuVOZIR2_GuiBase
{
public:
    enum ButtonIndex
    {
        versionButton,
        menuButton,
        presetButton,
        previousButton,
        nextButton,
        saveButton,
        saveAsButton,
        undoButton,
        redoButton,
        numButtons
    };

    static constexpr int saveAsCommand = 100000002;

    KwPluginMenuPanel();
    ~KwPluginMenuPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;
    // The preset name changed: an empty one leaves the last name shown.
    void valueChanged (juce::Value&) override;

    // Asks whether to overwrite the current preset, in a call-out below the Save button.
    void openSaveCallOut();
    juce::CallOutBox* getSaveCallOut() const noexcept { return saveCallOut.get(); }
    // Where the call-out points, in the top bar's own coordinates.
    juce::Rectangle<int> saveCallOutTarget() const;

    juce::SharedResourcePointer<KwCLAF_PresetButton> buttonLook;
    std::array<juce::Rectangle<int>, numButtons> buttonAreas;
    juce::Value presetName;
    std::array<juce::TextButton, numButtons> buttons;

private:
    class CallOutCloser;

    // The overwrite question, if any, owned here so that it goes with the top bar. It is not
    // modal (a modal component would keep a host's close of the window waiting): a click
    // anywhere outside it puts it away instead, as a modal call-out would.
    std::unique_ptr<juce::Component> saveCallOutContent;
    std::unique_ptr<juce::CallOutBox> saveCallOut;
    std::unique_ptr<CallOutCloser> callOutCloser;

    Vuvozir2AudioProcessorEditor* findEditor() const;
    void undoOrRedo (bool redo);
    void closeSaveCallOut();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwPluginMenuPanel)
};
