#pragma once

#include "plugin/PluginProcessor.h"
#include "plugin/ScopedHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kwtest
{
// What the host hears of one parameter: gesture starts, values and gesture ends, in order.
class HostLog : public juce::AudioProcessorListener
{
public:
    HostLog (juce::AudioProcessor& p, int index) : processor (p), parameterIndex (index) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { note (index, "value"); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { note (index, "begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { note (index, "end"); }

    // "begin value ... value end" with every run of values folded into one "value".
    juce::String summary() const
    {
        juce::StringArray folded;
        for (const auto& e : events)
            if (! (e == "value" && folded.size() > 0 && folded[folded.size() - 1] == "value"))
                folded.add (e);
        return folded.joinIntoString (" ");
    }

private:
    void note (int index, const char* what)
    {
        if (index == parameterIndex)
            events.add (what);
    }

    juce::AudioProcessor& processor;
    const int parameterIndex;
    juce::StringArray events;
};

// A real left-button press, drag by (dx, dy) pixels and release on the component.
inline void dragBy (juce::Component& c, float dx, float dy)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto start = c.getLocalBounds().getCentre().toFloat();
    const auto end = start.translated (dx, dy);
    const auto now = juce::Time::getCurrentTime();
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    auto event = [&] (juce::Point<float> at, bool dragged)
    {
        return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                 now, start, now, 1, dragged);
    };
    c.mouseDown (event (start, false));
    c.mouseDrag (event (end, true));
    c.mouseUp (event (end, true).withNewPosition (end));
}

// Whether pressing the knob brings up its value pop-up (the press is released again).
inline bool showsPopupWhilePressed (juce::Slider& knob)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto at = knob.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent press (source, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, now, at,
                                  now, 1, false);
    knob.mouseDown (press);
    const bool shown = knob.getCurrentPopupDisplay() != nullptr;
    knob.mouseUp (press);
    return shown;
}

inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace kwtest

// A processor with its editor open, so panels added to the editor find it as users' panels do.
class PanelTest : public ::testing::Test
{
protected:
    ScopedHome home;
    std::unique_ptr<Vuvozir2AudioProcessor> processor = std::make_unique<Vuvozir2AudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor->createEditorIfNeeded() };

    ~PanelTest() override
    {
        editor.reset();
        processor.reset();
    }

    juce::AudioProcessorValueTreeState& apvts() { return *processor->getValueTreeState(); }
    juce::RangedAudioParameter& param (const juce::String& id) { return *apvts().getParameter (id); }
    int indexOf (const juce::String& id) { return param (id).getParameterIndex(); }
    float valueOf (const juce::String& id) { return param (id).getValue(); }
    void hostSets (const juce::String& id, float normalised) { param (id).setValueNotifyingHost (normalised); }
    juce::String uiText (const juce::String& key) { return processor->getUiStateTree().getProperty (key).toString(); }
    KwMeterLevel& meter (int index) { return processor->getMeter (index); }

    // Puts the panel in the editor, as the window's own panels sit.
    void showInEditor (juce::Component& panel, int width, int height)
    {
        editor->addAndMakeVisible (panel);
        panel.setBounds (0, 0, width, height);
        panel.setBounds (0, 0, width, height);
    }

    // A host change moves the control, and a user's gesture on it reaches the host as exactly
    // one gesture: begin, the values, end.
    void expectFollowsBothWays (juce::Slider& knob, const juce::String& id)
    {
        SCOPED_TRACE (id.toStdString());
        hostSets (id, 0.2f);
        EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.2, 1.0e-6);

        kwtest::HostLog log (*processor, indexOf (id));
        kwtest::dragBy (knob, 0.0f, -50.0f);
        EXPECT_EQ (log.summary(), "begin value end");
        EXPECT_NEAR (valueOf (id), 0.4f, 1.0e-6f);
        EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.4, 1.0e-6);
    }

    void expectFollowsBothWays (juce::Button& toggle, const juce::String& id)
    {
        SCOPED_TRACE (id.toStdString());
        hostSets (id, 1.0f);
        EXPECT_TRUE (toggle.getToggleState());
        hostSets (id, 0.0f);
        EXPECT_FALSE (toggle.getToggleState());

        kwtest::HostLog log (*processor, indexOf (id));
        toggle.triggerClick();
        kwtest::runMessageLoop (20);
        EXPECT_EQ (log.summary(), "begin value end");
        EXPECT_EQ (valueOf (id), 1.0f);
        EXPECT_TRUE (toggle.getToggleState());
    }
};
