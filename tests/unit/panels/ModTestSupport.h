#pragma once

#include "../plugin/ScopedHome.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace modtest
{
inline void runMessageLoop (int ms = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

inline juce::RangedAudioParameter& param (Vuvozir2AudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.getValueTreeState()->getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

inline float plain (Vuvozir2AudioProcessor& p, const juce::String& id)
{
    return p.getValueTreeState()->getRawParameterValue (id)->load();
}

// A host moving a parameter: the store's parameter set to a plain value, as automation does.
inline void hostSets (Vuvozir2AudioProcessor& p, const juce::String& id, float plainValue)
{
    auto& parameter = param (p, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

// Counts what reaches the host, parameter by parameter index.
struct HostSpy : juce::AudioProcessorListener
{
    std::vector<int> changed;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

} // namespace modtest
