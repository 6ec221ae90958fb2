#pragma once

#include "KwFxNodeBlocks.h"

// The feedback delay stage of the simple, ping-pong and reverse delays, run over one block in
// place. Each channel reads its delayed sample at its smoothed time (the node's slew block),
// the two reads are mixed across by `cross`, scaled by the feedback gain and saturated, added
// to the input, scaled by the write gain and sent through the loop filters (filter A as a
// high-pass, then filter B as a low-pass) into the line. The block receives the delayed
// samples. With `ownTimes` false both channels read the left time.
inline void processFeedbackDelayStage (KwFxUnitProcBase& node, std::array<kw::fxnode::RingReadCache, 2>& reads,
                                       juce::dsp::AudioBlock<float>& io, int numSamples, bool ownTimes,
                                       float feedbackGain, float cross, float writeGain) noexcept
{
    using namespace kw::fxnode;

    const auto numChannels = juce::jmin ((int) io.getNumChannels(), 2);
    const auto ringLength = node.delayMaxIndex;
    const auto maxDelay = ringLength - 1;
    const auto sampleRate = (float) node.spec.sampleRate;
    auto& hp = *node.hpFilter;
    auto& lp = *node.lpFilter;
    float hpState[2] = { hp.state[0], hp.state[1] };
    float lpState[2] = { lp.state[0], lp.state[1] };

    const float* times[2] = { node.smootherBlock.getChannelPointer (0),
                              node.smootherBlock.getChannelPointer (ownTimes ? 1 : 0) };
    float* channels[2] = { io.getChannelPointer (0), numChannels > 1 ? io.getChannelPointer (1) : nullptr };

    for (int i = 0; i < numSamples; ++i)
    {
        float delayed[2] = {};

        for (int ch = 0; ch < numChannels; ++ch)
        {
            updateRingRead (reads[(size_t) ch], times[ch][i], sampleRate, maxDelay);
            delayed[ch] = readRing (node.delayPointers[(size_t) ch], ringLength, reads[(size_t) ch]);
        }

        float fed[2];

        if (numChannels > 1)
        {
            fed[0] = feedbackSaturator (feedbackGain * ((1.0f - cross) * delayed[0] + cross * delayed[1]));
            fed[1] = feedbackSaturator (feedbackGain * ((1.0f - cross) * delayed[1] + cross * delayed[0]));
        }
        else
        {
            fed[0] = feedbackSaturator (feedbackGain * delayed[0]);
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto w = (channels[ch][i] + fed[ch]) * writeGain;
            w -= kw::kwdsp::OnePoleLp<float>::lowPassStep (hpState[ch], hp.coef, w);
            w = kw::kwdsp::OnePoleLp<float>::lowPassStep (lpState[ch], lp.coef, w);
            writeRing (node.delayPointers[(size_t) ch], w);
            channels[ch][i] = delayed[ch];
        }
    }

    for (int ch = 0; ch < numChannels; ++ch)
    {
        hp.state[ch] = hpState[ch];
        lp.state[ch] = lpState[ch];
    }

    hp.snapToZero();
    lp.snapToZero();
}
