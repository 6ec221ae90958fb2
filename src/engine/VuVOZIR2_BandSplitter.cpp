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

    // Two channels share the coefficients, so they run as two lanes of one vector: each lane
    // does the float arithmetic of one channel in the same order, and the states stay in
    // registers instead of spilling as eighteen separate floats do.
    const auto runChannelPair = [] (Channel& left, Channel& right, int count) noexcept
    {
        using Lanes = float __attribute__ ((vector_size (16)));
        using Section = XoverFilter<float>::Section;

        const auto pack = [] (float l, float r) noexcept { return Lanes { l, r, 0.0f, 0.0f }; };
        const auto load = [&] (const Section& l, const Section& r, Lanes& a, Lanes& g, Lanes& s0, Lanes& s1, Lanes& s2)
        {
            a = pack (l.a, r.a);
            g = pack (l.g, r.g);
            s0 = pack (l.s0, r.s0);
            s1 = pack (l.s1, r.s1);
            s2 = pack (l.s2, r.s2);
        };
        const auto store = [] (Section& l, Section& r, Lanes s0, Lanes s1, Lanes s2)
        {
            l.s0 = s0[0]; l.s1 = s1[0]; l.s2 = s2[0];
            r.s0 = s0[1]; r.s1 = s1[1]; r.s2 = s2[1];
        };

        Lanes lmA, lmG, lm0, lm1, lm2, mhA, mhG, mh0, mh1, mh2, lcA, lcG, lc0, lc1, lc2;
        load (left.lowMid, right.lowMid, lmA, lmG, lm0, lm1, lm2);
        load (left.midHigh, right.midHigh, mhA, mhG, mh0, mh1, mh2);
        load (left.lowComp, right.lowComp, lcA, lcG, lc0, lc1, lc2);

        for (int i = 0; i < count; ++i)
        {
            Lanes lowIn, highIn, midOut, highOut, lowLow, lowHigh;
            Section::step (pack (left.x[i], right.x[i]), lmA, lmG, lm0, lm1, lm2, lowIn, highIn);
            Section::step (highIn, mhA, mhG, mh0, mh1, mh2, midOut, highOut);
            Section::step (lowIn, lcA, lcG, lc0, lc1, lc2, lowLow, lowHigh);
            const Lanes low = lowLow + lowHigh;
            left.low[i] = low[0];
            right.low[i] = low[1];
            left.mid[i] = midOut[0];
            right.mid[i] = midOut[1];
            left.high[i] = highOut[0];
            right.high[i] = highOut[1];
        }

        store (left.lowMid, right.lowMid, lm0, lm1, lm2);
        store (left.midHigh, right.midHigh, mh0, mh1, mh2);
        store (left.lowComp, right.lowComp, lc0, lc1, lc2);
    };

    std::array<Channel, 2> channels;
    for (int c = 0; c < numChannels; ++c)
        channels[(size_t) c] = { mainBlock.getChannelPointer ((size_t) c), lowBand.getWritePointer (c),
                                 midBand.getWritePointer (c),          highBand.getWritePointer (c),
                                 xoverLowMid.loadSection (c),          xoverMidHigh.loadSection (c),
                                 xoverLowComp.loadSection (c) };

    if (numChannels == 2)
    {
        runChannelPair (channels[0], channels[1], n);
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
