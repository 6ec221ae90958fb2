#pragma once

#include "panels/KwLevelMeterUnit.h"
#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_BandCtrlButton.h"
#include "lookandfeel/KwCLAF_BandCtrlKnob.h"
#include "lookandfeel/KwCLAF_LockButton.h"
#include "lookandfeel/KwCLAF_SectionLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The strip on top of a band column: title, lock, M/S/B toggles, the Input, Width, Pan and
// Output knobs and the band's meter pair. It binds nothing itself; setAttachments does.
class VuVOZIR2_BandCtrlPanel : public VuVOZIR2_GuiBase
{
public:
    enum KnobIndex
    {
        inputKnob,
        widthKnob,
        panKnob,
        outputKnob,
        numKnobs
    };

    VuVOZIR2_BandCtrlPanel (int band, KwMeterLevel& left, KwMeterLevel& right, bool locked);
    ~VuVOZIR2_BandCtrlPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    // Binds the knobs and toggles to this band's strip parameters; the strip owns the bindings.
    void setAttachments (juce::AudioProcessorValueTreeState&);
    // Shows a lock read back from the state, without reporting it.
    void setLocked (bool locked);
    void setPopupState (bool on, juce::Component* popupParent);

    const juce::String& getParamPrefix() const { return paramPrefixes[(size_t) band]; }

    juce::SharedResourcePointer<KwCLAF_BandCtrlKnob> knobLook;
    juce::SharedResourcePointer<KwCLAF_SectionLabel> labelLook;
    juce::SharedResourcePointer<KwCLAF_BandCtrlButton> buttonLook;
    juce::SharedResourcePointer<KwCLAF_LockButton> lockLook;

    const int band;

    juce::Rectangle<int> knobArea, topArea, meterBounds, titleBounds, lockBounds;
    std::array<juce::Rectangle<int>, numKnobs> knobBounds;
    std::array<juce::Rectangle<int>, 4> toggleBounds;

    std::array<SnapSlider_Center, numKnobs> knobs;
    juce::Label titleLabel;
    juce::TextButton limButton { "LIM" }, muteButton { "M" }, soloButton { "S" }, bypassButton { "B" };
    juce::TextButton lockButton;

    const std::array<juce::String, 3> titles { "Low Band", "Mid Band", "High Band" };
    const std::array<juce::String, numKnobs> knobNames { "Input", "Width", "Pan", "Output" };
    const std::array<juce::String, 3> paramPrefixes { "low_bandctrl_", "mid_bandctrl_", "high_bandctrl_" };

    // The faces of the processor's levels, declared before the unit that shows them: the unit
    // goes first and takes the levels off their thread while the faces still exist.
    KwMeter leftMeter, rightMeter;
    KwLevelMeterUnit meterUnit;

    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;

private:
    void reportLock();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuVOZIR2_BandCtrlPanel)
};
