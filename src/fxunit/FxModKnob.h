#pragma once

#include "widgets/VuVOZIR2_GuiBase.h"
#include "lookandfeel/KwCLAF_ModKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// One modulation slot: which source drives a control and how deeply. The depth is the small
// knob the user drags; the source is chosen from the knob's menu (right-click or control-click)
// or by dropping a modulation source on it. The knob shows the source's short tag and tints
// itself with the source group's colour.
class FxModKnob : public VuVOZIR2_GuiBase,
                  public juce::DragAndDropTarget
{
public:
    // The depth knob. It never appends its suffix to the text: the suffix only tells the look
    // which source to draw.
    class PopupSlider : public juce::Slider
    {
    public:
        void mouseDown (const juce::MouseEvent&) override;
        juce::String getTextFromValue (double value) override;
        double snapValue (double attemptedValue, juce::Slider::DragMode) override;
    };

    static constexpr int numSources = 11;
    // Band codes of the two crossover points, which carry their slot number in the unit argument.
    static constexpr int lowMidCrossover = 98;
    static constexpr int midHighCrossover = 99;

    FxModKnob();
    ~FxModKnob() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void resize_guiBounds() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override;

    // Binds the slot to its depth and source parameters; may be called again to rebind.
    void setAttachments (juce::AudioProcessorValueTreeState& state, int band, int unit, int knob, int slot);
    // Re-reads the source and shows its tag and group colour.
    void updateModTargetDisp();
    void openPopupMenu (const juce::MouseEvent&);

    // The parameter IDs a slot binds to (knob 4 is the mix).
    static juce::String depthParameterId (int band, int unit, int knob, int slot);
    static juce::String sourceParameterId (int band, int unit, int knob, int slot);

    int getSource() const;
    // The knob's background at rest, which a drag highlight gives back when it ends. Holders
    // that tint their slots (the crossover) set it instead of the knob's colour.
    void setSlotBackground (juce::Colour colour);
    // The source menu's answer: item n picks source n - 1; 0 (dismissed) keeps the slot.
    void sourceMenuChosen (int result);

    juce::SharedResourcePointer<KwCLAF_ModKnob> modKnobLook;
    PopupSlider depthKnob;
    juce::Slider sourceSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> depthAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sourceAttachment;
    std::array<juce::String, numSources> shortSourceNames;
    juce::StringArray dragSourceNames;

private:
    void setDragHighlight (bool on);
    void beginUserEdit();

    juce::Colour restingBackground;
    juce::AudioProcessorValueTreeState* boundStore = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxModKnob)
};
