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

void VuVOZIR2_MainEngine::setBandMute (int band, bool muted)
{
    if (juce::isPositiveAndBelow (band, 3))
        bandMutes[(size_t) band].store (muted);
}

void VuVOZIR2_MainEngine::setBandOrder (int band, const std::array<int, 5>& order)
{
    if (! juce::isPositiveAndBelow (band, 3))
        return;
    const juce::SpinLock::ScopedLockType lock (bandOrderLock);
    bandOrders[(size_t) band] = order;
}

bool VuVOZIR2_MainEngine::isBandMuted (int band) const
{
    return juce::isPositiveAndBelow (band, 3) && bandMutes[(size_t) band].load();
}

std::array<int, 5> VuVOZIR2_MainEngine::getBandOrder (int band) const
{
    if (! juce::isPositiveAndBelow (band, 3))
        return { 0, 1, 2, 3, 4 };
    const juce::SpinLock::ScopedLockType lock (bandOrderLock);
    return bandOrders[(size_t) band];
}
