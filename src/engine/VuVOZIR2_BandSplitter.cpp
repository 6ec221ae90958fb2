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

    // All three filters in one pass, straight into the band buffers:
    // low = AP_mh (LP_lm (x)), mid = LP_mh (HP_lm (x)), high = HP_mh (HP_lm (x)).
    // Each sample waits for the one before it through the filters' states, so two channels
    // run side by side in one loop, one channel's recursion hiding the other's latency.
    struct Channel
    {
        const float* x;
        float *low, *mid, *high;
        XoverFilter<float>::Section lowMid, midHigh, lowComp;

        void tick (int i) noexcept
        {
            float lowIn, highIn, midOut, highOut, lowLow, lowHigh;
            lowMid.tick (x[i], lowIn, highIn);
            midHigh.tick (highIn, midOut, highOut);
            lowComp.tick (lowIn, lowLow, lowHigh);
            low[i] = lowLow + lowHigh;
            mid[i] = midOut;
            high[i] = highOut;
        }
    };

    std::array<Channel, 2> channels;
    for (int c = 0; c < numChannels; ++c)
        channels[(size_t) c] = { mainBlock.getChannelPointer ((size_t) c), lowBand.getWritePointer (c),
                                 midBand.getWritePointer (c),          highBand.getWritePointer (c),
                                 xoverLowMid.loadSection (c),          xoverMidHigh.loadSection (c),
                                 xoverLowComp.loadSection (c) };

    if (numChannels == 2)
    {
        for (int i = 0; i < n; ++i)
        {
            channels[0].tick (i);
            channels[1].tick (i);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            channels[0].tick (i);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        xoverLowMid.storeSection (c, channels[(size_t) c].lowMid);
        xoverMidHigh.storeSection (c, channels[(size_t) c].midHigh);
        xoverLowComp.storeSection (c, channels[(size_t) c].lowComp);
    }

    // Channels beyond the main block's carry nothing of the signal.
    for (auto* band : { &lowBand, &midBand, &highBand })
        for (int c = numChannels; c < band->getNumChannels(); ++c)
            band->clear (c, 0, n);
}
