#pragma once

#include "VuVOZIR2_ColorTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Base of every panel of the plug-in window. A panel's resized() calls resize_guiBounds() first,
// which refreshes guiBounds/guiBoundsF and cuts the children's cells from them at fixed
// fractions; then it hands each child its rectangle.
class VuVOZIR2_GuiBase : public juce::Component,
                         public juce::AsyncUpdater,
                         public juce::Timer,
                         public juce::Slider::Listener,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         public juce::Value::Listener
{
public:
    // Knobs around a neutral middle (pan, width, gains, crossovers) pull a near-centre drag onto it.
    class SnapSlider_Center : public juce::Slider
    {
    public:
        SnapSlider_Center() = default;
        ~SnapSlider_Center() override;

        double snapValue (double attemptedValue, juce::Slider::DragMode) override;
    };

    static constexpr int numTempoSyncNames = 27;
    static constexpr int numBandIdPrefixes = 3;
    static constexpr int numUnitIdPrefixes = 8;

    // Knob rotary travel shared by every panel knob: 1.2 pi to 2.8 pi, clockwise from twelve o'clock.
    static constexpr float knobRotaryStart = 3.7699112f;
    static constexpr float knobRotaryEnd = 8.796459f;
    static constexpr int popupHoverTimeoutMs = 2000;

    VuVOZIR2_GuiBase();
    // Removes the children without deleting them: some belong to the processor and outlive the panel.
    ~VuVOZIR2_GuiBase() override;

    void timerCallback() override {}
    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override {}
    void comboBoxChanged (juce::ComboBox*) override {}
    void valueChanged (juce::Value&) override {}
    virtual void setBaseColor (juce::Colour& colour);
    virtual void tryToGetDispSrcValue() {}
    virtual void updateCompColor() {}
    virtual void resize_guiBounds() {}
    void handleAsyncUpdate() override {}
    // The last two arguments are kept for the panels that pass them; they change nothing.
    virtual void makePanelKnob (juce::Slider& knob, juce::LookAndFeel_V4& knobLook, juce::String name,
                                juce::String tooltip, bool, juce::Component*);

    juce::Rectangle<int> guiBounds;
    juce::Rectangle<float> guiBoundsF;
    juce::SharedResourcePointer<VuVOZIR2_ColorTheme> theme;
    juce::Colour baseColor { 0xffffffff };
    std::array<juce::String, numTempoSyncNames> tempoSyncNames;
    bool popupParentPending = true;
    std::array<juce::String, numBandIdPrefixes> bandIdPrefixes;
    std::array<juce::String, numUnitIdPrefixes> unitIdPrefixes;

protected:
    // The first layout of a panel with value pop-ups: while popupParentPending is set, point the
    // knobs' pop-ups at the plug-in window if the panel already sits below it, and clear the flag
    // either way. Later switching goes through the panels' own setPopupState.
    void pointPopupsAtEditorOnFirstLayout (std::initializer_list<juce::Slider*> knobs);

    // The plug-in window above this panel, or nullptr while the panel hangs elsewhere.
    juce::Component* findPluginEditor() const;

    // The pop-up set-up every panel uses: shown while dragging and on hover, drawn on the window.
    static void enableValuePopup (juce::Slider& knob, juce::Component* editor, bool on);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuVOZIR2_GuiBase)
};
