#include "VuVOZIR2_BandSplitter.h"

#include "../dsp/KwWideVectors.h"

namespace
{
// All three filters in one pass, straight into the band buffers:
// low = AP_mh (LP_lm (x)), mid = LP_mh (HP_lm (x)), high = HP_mh (HP_lm (x)).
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

// Each sample waits for the one before it through the filters' states, so two channels run side
// by side as lanes of one vector: each lane does the float arithmetic of one channel in the same
// order, and the states stay in registers. The two filters after the low/mid split are fed by it
// and not by each other, so they share one four-lane vector (mid/high left and right, then the
// low band's allpass left and right): a sample of both channels is two filter steps, not three.
inline void runChannelPairAnyWidth (Channel& left, Channel& right, int count) noexcept
{
    using Lanes = float __attribute__ ((vector_size (16)));
    using Section = XoverFilter<float>::Section;

    const auto pack = [] (const Section& l, const Section& r, Lanes& a, Lanes& g, Lanes& s0, Lanes& s1, Lanes& s2)
    {
        a = Lanes { l.a, r.a, 0.0f, 0.0f };
        g = Lanes { l.g, r.g, 0.0f, 0.0f };
        s0 = Lanes { l.s0, r.s0, 0.0f, 0.0f };
        s1 = Lanes { l.s1, r.s1, 0.0f, 0.0f };
        s2 = Lanes { l.s2, r.s2, 0.0f, 0.0f };
    };
    const auto packFour = [] (const Channel& l, const Channel& r, Lanes& a, Lanes& g, Lanes& s0, Lanes& s1, Lanes& s2)
    {
        a = Lanes { l.midHigh.a, r.midHigh.a, l.lowComp.a, r.lowComp.a };
        g = Lanes { l.midHigh.g, r.midHigh.g, l.lowComp.g, r.lowComp.g };
        s0 = Lanes { l.midHigh.s0, r.midHigh.s0, l.lowComp.s0, r.lowComp.s0 };
        s1 = Lanes { l.midHigh.s1, r.midHigh.s1, l.lowComp.s1, r.lowComp.s1 };
        s2 = Lanes { l.midHigh.s2, r.midHigh.s2, l.lowComp.s2, r.lowComp.s2 };
    };
    const auto unpack = [] (Section& l, Section& r, Lanes s0, Lanes s1, Lanes s2, int lane)
    {
        l.s0 = s0[lane]; l.s1 = s1[lane]; l.s2 = s2[lane];
        r.s0 = s0[lane + 1]; r.s1 = s1[lane + 1]; r.s2 = s2[lane + 1];
    };

    Lanes lmA, lmG, lm0, lm1, lm2, upA, upG, up0, up1, up2;
    pack (left.lowMid, right.lowMid, lmA, lmG, lm0, lm1, lm2);
    packFour (left, right, upA, upG, up0, up1, up2);

    for (int i = 0; i < count; ++i)
    {
        Lanes lowIn, highIn, upLow, upHigh;
        Section::step (Lanes { left.x[i], right.x[i], 0.0f, 0.0f }, lmA, lmG, lm0, lm1, lm2, lowIn, highIn);
        Section::step (__builtin_shufflevector (highIn, lowIn, 0, 1, 4, 5), upA, upG, up0, up1, up2, upLow, upHigh);
        // Lanes 2 and 3 are the low band's allpass outputs; lanes 0 and 1 of the sum go unused.
        const Lanes low = upLow + upHigh;
        left.low[i] = low[2];
        right.low[i] = low[3];
        left.mid[i] = upLow[0];
        right.mid[i] = upLow[1];
        left.high[i] = upHigh[0];
        right.high[i] = upHigh[1];
    }

    unpack (left.lowMid, right.lowMid, lm0, lm1, lm2, 0);
    unpack (left.midHigh, right.midHigh, up0, up1, up2, 0);
    unpack (left.lowComp, right.lowComp, up0, up1, up2, 2);
}

// Out of line, so that the caller stays a small function.
__attribute__ ((noinline)) void runChannelPair (Channel& left, Channel& right, int count) noexcept
{
    runChannelPairAnyWidth (left, right, count);
}

// The same operations in the same order with three-operand instructions: no register copies.
KW_WIDE_VECTOR_CODE __attribute__ ((noinline)) void runChannelPairWide (Channel& left, Channel& right, int count) noexcept
{
    runChannelPairAnyWidth (left, right, count);
}
} // namespace

void VuVOZIR2_BandSplitter::prepare (const juce::dsp::ProcessSpec& spec)
{
    xoverLowMid.prepare (spec);
    xoverMidHigh.prepare (spec);
    xoverLowComp.prepare (spec);

    maxBlockSize = (int) spec.maximumBlockSize;
}

void VuVOZIR2_BandSplitter::reset() noexcept
{
    xoverLowMid.reset();
    xoverMidHigh.reset();
    xoverLowComp.reset();
}

void VuVOZIR2_BandSplitter::jumpTo (float lowMidFreq, float midHighFreq) noexcept
{
    xoverLowMid.jumpTo (lowMidFreq);
    xoverMidHigh.jumpTo (midHighFreq);
    xoverLowComp.jumpTo (midHighFreq);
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

    std::array<Channel, 2> channels;
    for (int c = 0; c < numChannels; ++c)
        channels[(size_t) c] = { mainBlock.getChannelPointer ((size_t) c), lowBand.getWritePointer (c),
                                 midBand.getWritePointer (c),          highBand.getWritePointer (c),
                                 xoverLowMid.loadSection (c),          xoverMidHigh.loadSection (c),
                                 xoverLowComp.loadSection (c) };

    if (numChannels == 2)
    {
        if (kw::kwdsp::hasWideVectors)
            runChannelPairWide (channels[0], channels[1], n);
        else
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
