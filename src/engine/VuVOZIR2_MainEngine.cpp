#include "VuVOZIR2_MainEngine.h"

VuVOZIR2_MainEngine::VuVOZIR2_MainEngine() = default;
VuVOZIR2_MainEngine::~VuVOZIR2_MainEngine() = default;

void VuVOZIR2_MainEngine::prepareMainEngine (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    latencyChanged.store (true);
}

void VuVOZIR2_MainEngine::processMainEngine (juce::dsp::AudioBlock<float>&, juce::dsp::AudioBlock<float>&, int)
{
}

void VuVOZIR2_MainEngine::parameterChanged (const juce::String& parameterID, float plainValue)
{
    if (parameterID == "master_bandctrl_lim")
    {
        limiterOn.store (plainValue >= 0.5f);
        latencyChanged.store (true);
    }
}

int VuVOZIR2_MainEngine::getLatencySamples() const
{
    // No look-ahead stage yet, so nothing to report.
    return 0;
}
