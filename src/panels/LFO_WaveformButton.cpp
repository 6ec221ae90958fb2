/*
 * Builds eight radio-grouped buttons in two columns of four and a hidden slider that holds the
 * chosen index. buttonClicked turns the lit button into a slider value. sliderValueChanged only
 * schedules work, and handleAsyncUpdate then sets each button's state straight from that value.
 * attachTo links the slider to a parameter and keeps the state tree, so a click that changes the
 * wave can open a user edit through KwParamBase.
 */
#include "LFO_WaveformButton.h"

#include "plugin/KwParamBase.h"

namespace
{
// The block reads as one piece: each button joins the neighbours beside and above/below it.
constexpr std::array<int, LFO_WaveformButton::numWaves> connectedEdges {
    juce::Button::ConnectedOnRight | juce::Button::ConnectedOnBottom,
    juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom,
    juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom,
    juce::Button::ConnectedOnRight | juce::Button::ConnectedOnTop,
    juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnBottom,
    juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom,
    juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom,
    juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop,
};
} // namespace

LFO_WaveformButton::LFO_WaveformButton()
{
    // Buttons 0–3 fill the left column and 4–7 the right one, matching the k / 4 column index in
    // resized() and the edge flags above.
    for (int k = 0; k < numWaves; ++k)
    {
        auto& b = buttons[(size_t) k];
        addAndMakeVisible (b);
        b.setButtonText (waveNames[(size_t) k]);
        // All eight buttons are children of this component and share group 1000, so turning one on
        // turns the others off.
        b.setRadioGroupId (radioGroup);
        b.setLookAndFeel (waveLook);
        b.setClickingTogglesState (true);
        b.setToggleState (false, juce::dontSendNotification);
        b.setTooltip ("Waveform  :   selects the lfo waveform");
        b.setColour (juce::TextButton::buttonOnColourId, theme->getColour (15));
        b.setColour (juce::TextButton::buttonColourId, theme->getColour (1).darker (0.05f));
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa5a5a5));
        b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020));
        b.addListener (this);
        b.setConnectedEdges (connectedEdges[(size_t) k]);
    }

    waveSlider.setName ("Waveform");
    waveSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    waveSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    waveSlider.addListener (this);

    // Before any attachment the slider holds its default value, and the clamp keeps the index
    // within 0–7, so one button is lit from the start.
    buttons[(size_t) juce::jlimit (0, numWaves - 1, (int) waveSlider.getValue())].setToggleState (
        true, juce::dontSendNotification);
}

LFO_WaveformButton::~LFO_WaveformButton() = default;

void LFO_WaveformButton::attachTo (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterId)
{
    boundStore = &apvts;
    // From here on, parameter changes from the host or a preset move the slider and so reach
    // sliderValueChanged.
    waveAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, parameterId,
                                                                                              waveSlider);
}

void LFO_WaveformButton::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (2));
}

void LFO_WaveformButton::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    localArea = { 1, 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2) };
    // For a 100 x 200 component, localArea is 98 x 198, column = 49, row = 43 and top = 1 + 14 =
    // 15. The four rows take 172 px and are centred in the full height; button 5 gets {50, 58, 49,
    // 43}.
    const auto column = (int) (0.5f * (float) localArea.getWidth());
    const auto row = (int) (0.22f * (float) localArea.getHeight());
    const auto top = 1 + (int) (0.5f * (float) (h - 4 * row));

    for (int k = 0; k < numWaves; ++k)
    {
        buttonCells[(size_t) k] = { 1 + (k / 4) * column, top + (k % 4) * row, column, row };
        buttons[(size_t) k].setBounds (buttonCells[(size_t) k]);
    }
}

void LFO_WaveformButton::buttonClicked (juce::Button*)
{
    // The radio group reports the buttons it turns off too; only the lit one carries the choice.
    for (int k = 0; k < numWaves; ++k)
        if (buttons[(size_t) k].getToggleState())
        {
            // An edit is opened only once attached, and only when the lit wave differs from the
            // slider's, so picking the current wave again opens none.
            if (boundStore != nullptr && (int) waveSlider.getValue() != k)
                KwParamBase::beginUserEdit (*boundStore);
            // Notifying lets the attachment pass the value to the parameter, and the buttons are
            // relit on the next message-loop pass.
            waveSlider.setValue ((double) k, juce::sendNotification);
            return;
        }
}

void LFO_WaveformButton::sliderValueChanged (juce::Slider*)
{
    // Several changes before the message loop runs lead to one relight, which reads the latest
    // slider value.
    cancelPendingUpdate();
    triggerAsyncUpdate();
}

void LFO_WaveformButton::handleAsyncUpdate()
{
    // The value is truncated, not clamped; a value outside 0–7 leaves every button unlit.
    const auto lit = (int) waveSlider.getValue();
    for (int k = 0; k < numWaves; ++k)
        buttons[(size_t) k].setToggleState (k == lit, juce::dontSendNotification);
}
