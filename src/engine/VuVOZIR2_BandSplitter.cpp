#include "VuVOZIR2_BandSplitter.h"

void VuVOZIR2_BandSplitter::prepare (const juce::dsp::ProcessSpec& spec)
{
    xoverLowMid.prepare (spec);
    xoverMidHigh.prepare (spec);
    xoverLowComp.prepare (spec);

    maxBlockSize = (int) spec.maximumBlockSize;
}

void VuVOZIR2_BandSplitter::process (const juce::dsp::AudioBlock<float>& mainBlock, juce::AudioBuffer<float>& lowBand,
                                     juce::AudioBuffer<float>& midBand, juce::AudioBuffer<float>& highBand,
                                     float lowMidFreq, float midHighFreq, int numSamples)
{
    const int n = std::min ({ numSamples, maxBlockSize, (int) mainBlock.getNumSamples(), lowBand.getNumSamples(),
                              midBand.getNumSamples(), highBand.getNumSamples() });
    if (n <= 0)
        return;

    const int numChannels = std::min ({ (int) mainBlock.getNumChannels(), 2, lowBand.getNumChannels(),
                                        midBand.getNumChannels(), highBand.getNumChannels() });

    // The two filters at the mid/high point always see the same frequency and glide in step.
    xoverLowMid.advanceFrequency (lowMidFreq);
    xoverMidHigh.advanceFrequency (midHighFreq);
    xoverLowComp.advanceFrequency (midHighFreq);

    // All three filters in one pass per channel, straight into the band buffers:
    // low = AP_mh (LP_lm (x)), mid = LP_mh (HP_lm (x)), high = HP_mh (HP_lm (x)).
    for (int c = 0; c < numChannels; ++c)
    {
        const float* x = mainBlock.getChannelPointer ((size_t) c);
        float* low = lowBand.getWritePointer (c);
        float* mid = midBand.getWritePointer (c);
        float* high = highBand.getWritePointer (c);
        auto lowMid = xoverLowMid.loadSection (c);
        auto midHigh = xoverMidHigh.loadSection (c);
        auto lowComp = xoverLowComp.loadSection (c);

        for (int i = 0; i < n; ++i)
        {
            float lowIn, highIn, midOut, highOut, lowLow, lowHigh;
            lowMid.tick (x[i], lowIn, highIn);
            midHigh.tick (highIn, midOut, highOut);
            lowComp.tick (lowIn, lowLow, lowHigh);
            low[i] = lowLow + lowHigh;
            mid[i] = midOut;
            high[i] = highOut;
        }

        xoverLowMid.storeSection (c, lowMid);
        xoverMidHigh.storeSection (c, midHigh);
        xoverLowComp.storeSection (c, lowComp);
    }

    // Channels beyond the main block's carry nothing of the signal.
    for (auto* band : { &lowBand, &midBand, &highBand })
        for (int c = numChannels; c < band->getNumChannels(); ++c)
            band->clear (c, 0, n);
}
