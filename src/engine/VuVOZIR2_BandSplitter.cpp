#include "VuVOZIR2_BandSplitter.h"

namespace
{
juce::dsp::AudioBlock<float> makeZeroedBlock (juce::HeapBlock<char>& storage, int numChannels, int numSamples)
{
    juce::dsp::AudioBlock<float> block (storage, (size_t) numChannels, (size_t) numSamples);
    block.clear();
    return block;
}
} // namespace

void VuVOZIR2_BandSplitter::prepare (const juce::dsp::ProcessSpec& spec)
{
    xoverLowMid.prepare (spec);
    xoverMidHigh.prepare (spec);
    xoverLowComp.prepare (spec);

    maxBlockSize = (int) spec.maximumBlockSize;
    splitLowBlock = makeZeroedBlock (splitLowData, 6, maxBlockSize);
    splitMidBlock = makeZeroedBlock (splitMidData, 2, maxBlockSize);
    splitHighBlock = makeZeroedBlock (splitHighData, 4, maxBlockSize);
}

void VuVOZIR2_BandSplitter::process (const juce::dsp::AudioBlock<float>& mainBlock, juce::AudioBuffer<float>& lowBand,
                                     juce::AudioBuffer<float>& midBand, juce::AudioBuffer<float>& highBand,
                                     float lowMidFreq, float midHighFreq, int numSamples)
{
    const int n = juce::jmin (numSamples, maxBlockSize, (int) mainBlock.getNumSamples());
    if (n <= 0)
        return;

    const int numChannels = std::min ({ (int) mainBlock.getNumChannels(), 2, lowBand.getNumChannels(),
                                        midBand.getNumChannels(), highBand.getNumChannels() });

    auto in = mainBlock.getSubsetChannelBlock (0, (size_t) juce::jmin ((int) mainBlock.getNumChannels(), 2))
                  .getSubBlock (0, (size_t) n);
    auto lowOut = splitLowBlock.getSubsetChannelBlock (0, 2).getSubBlock (0, (size_t) n);
    auto lowLow = splitLowBlock.getSubsetChannelBlock (2, 2).getSubBlock (0, (size_t) n);
    auto lowHigh = splitLowBlock.getSubsetChannelBlock (4, 2).getSubBlock (0, (size_t) n);
    auto mid = splitMidBlock.getSubsetChannelBlock (0, 2).getSubBlock (0, (size_t) n);
    auto highIn = splitHighBlock.getSubsetChannelBlock (0, 2).getSubBlock (0, (size_t) n);
    auto highOut = splitHighBlock.getSubsetChannelBlock (2, 2).getSubBlock (0, (size_t) n);

    xoverLowMid.processBlock (in, lowOut, highIn, lowMidFreq, n);
    xoverMidHigh.processBlock (highIn, mid, highOut, midHighFreq, n);
    xoverLowComp.processBlock (lowOut, lowLow, lowHigh, midHighFreq, n);

    // Channels beyond the main block's carry nothing of the signal.
    for (auto* band : { &lowBand, &midBand, &highBand })
        for (int c = numChannels; c < band->getNumChannels(); ++c)
            band->clear (c, 0, juce::jmin (n, band->getNumSamples()));

    for (int c = 0; c < numChannels; ++c)
    {
        float* lowDest = lowBand.getWritePointer (c);
        juce::FloatVectorOperations::add (lowDest, lowLow.getChannelPointer ((size_t) c),
                                          lowHigh.getChannelPointer ((size_t) c), n);
        midBand.copyFrom (c, 0, mid.getChannelPointer ((size_t) c), n);
        highBand.copyFrom (c, 0, highOut.getChannelPointer ((size_t) c), n);
    }
}
