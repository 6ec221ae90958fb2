#pragma once

#include "panels/KwLevelMeterUnit.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_BandCtrlButton.h"
#include "lookandfeel/KwCLAF_BandCtrlKnob.h"
#include "lookandfeel/KwCLAF_LockButton.h"
#include "lookandfeel/KwCLAF_SectionLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The master strip: caption, lock, LIM and BYP toggles, Input, Pan and Output knobs and the
// master meter pair. There is no width, mute or solo control on the master.
class VuVOZIR2_MasterCtrlPanel : public VuVOZIR2_GuiBase
{
public:
    static constexpr int masterStrip = 3;

    VuVOZIR2_MasterCtrlPanel (KwMeterLevel& meterLeft, KwMeterLevel& meterRight, bool locked);
    ~VuVOZIR2_MasterCtrlPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Binds the knobs, LIM and BYP; the lock and master_bandctrl_mute stay unbound.
    void setAttachments (juce::AudioProcessorValueTreeState&);
    void setLocked (bool locked);
    void setPopupState (bool on, juce::Component* popupParent);

    juce::SharedResourcePointer<KwCLAF_BandCtrlKnob> knobLook;
    juce::SharedResourcePointer<KwCLAF_SectionLabel> labelLook;
    juce::SharedResourcePointer<KwCLAF_BandCtrlButton> buttonLook;
    juce::SharedResourcePointer<KwCLAF_LockButton> lockLook;

    std::array<juce::Rectangle<int>, 3> knobRects;
    std::array<juce::Rectangle<int>, 2> toggleRects;
    juce::Rectangle<int> titleRow, knobArea, meterArea, titleBounds, lockBounds;

    SnapSlider_Center inputKnob, panKnob, outputKnob;
    juce::Label titleLabel;
    juce::TextButton limButton { "LIM" }, bypassButton { "BYP" }, lockButton;

    const juce::String inputName { "Input" }, panName { "Pan" }, outputName { "Output" };

    // The faces of the processor's levels, declared before the unit that shows them: the unit
    // goes first and takes the levels off their thread while the faces still exist.
    KwMeter leftMeter, rightMeter;
    KwLevelMeterUnit meterUnit;

    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuVOZIR2_MasterCtrlPanel)
};
