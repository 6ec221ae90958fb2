/*
 * Vowel filter. Knobs 1 and 3 pick a vowel and a group, which together give three formant
 * frequencies from the table, and the vowel alone gives three levels. Each band filter is tuned to
 * its formant. Every band reads the same copy of the input and writes into a scratch pair; that
 * output is scaled by its level ramp and accumulated into the block. Knob 2 sets how long the
 * bands take to glide to a new frequency, and knob 4 sets a make-up gain. prepare allocates the
 * four-channel work block and must run before processBlock.
 */
#include "KwFxNode_Formant2.h"

// Averaged formants of the Peterson-Barney vowel study: the vowels of hud, hod, had, head,
// heard, heed, hid, hawed, hood and who'd, in knob order.
const float KwFxNode_Formant2::formantFrequencies[numVowels][numGroups][numBands] = {
    { { 640.0f, 1190.0f, 2390.0f }, { 760.0f, 1400.0f, 2780.0f }, { 850.0f, 1590.0f, 3360.0f } },
    { { 730.0f, 1090.0f, 2440.0f }, { 850.0f, 1220.0f, 2810.0f }, { 1030.0f, 1370.0f, 3170.0f } },
    { { 660.0f, 1720.0f, 2410.0f }, { 860.0f, 2050.0f, 2850.0f }, { 1010.0f, 2320.0f, 3320.0f } },
    { { 530.0f, 1840.0f, 2480.0f }, { 610.0f, 2330.0f, 2990.0f }, { 690.0f, 2610.0f, 3570.0f } },
    { { 490.0f, 1350.0f, 1690.0f }, { 500.0f, 1640.0f, 1960.0f }, { 560.0f, 1820.0f, 2160.0f } },
    { { 270.0f, 2290.0f, 3010.0f }, { 310.0f, 2790.0f, 3310.0f }, { 370.0f, 3200.0f, 3730.0f } },
    { { 390.0f, 1990.0f, 2550.0f }, { 430.0f, 2480.0f, 3070.0f }, { 530.0f, 2730.0f, 3600.0f } },
    { { 570.0f, 840.0f, 2410.0f }, { 590.0f, 920.0f, 2710.0f }, { 680.0f, 1060.0f, 3180.0f } },
    { { 440.0f, 1020.0f, 2240.0f }, { 470.0f, 1160.0f, 2680.0f }, { 560.0f, 1410.0f, 3310.0f } },
    { { 300.0f, 870.0f, 2240.0f }, { 370.0f, 950.0f, 2670.0f }, { 430.0f, 1170.0f, 3260.0f } },
};

// Levels are in dB, per vowel and band, and are converted to gain each block; for example -1 dB
// becomes 0.891.
const float KwFxNode_Formant2::formantLevels[numVowels][numBands] = {
    { -1.0f, -10.0f, -27.0f }, { -1.0f, -5.0f, -28.0f },  { -1.0f, -12.0f, -22.0f }, { -2.0f, -17.0f, -24.0f },
    { -5.0f, -15.0f, -20.0f }, { -4.0f, -24.0f, -28.0f }, { -3.0f, -23.0f, -27.0f }, { 0.0f, -7.0f, -34.0f },
    { -1.0f, -12.0f, -34.0f }, { -3.0f, -19.0f, -43.0f },
};

int KwFxNode_Formant2::vowelIndex (float x) noexcept
{
    // Example: 0.55 * 9.999999 = 5.49, so the result is index 5. An input of 1.0 floors to 9,
    // never 10.
    return juce::jlimit (0, numVowels - 1, (int) std::floor (kwnode::limit (x, 0.0f, 1.0f) * 9.999999f));
}

int KwFxNode_Formant2::groupIndex (float x) noexcept
{
    // Example: 0.5 * 2.9999 = 1.49995, so the result is group 1.
    return juce::jlimit (0, numGroups - 1, (int) std::floor (kwnode::limit (x, 0.0f, 1.0f) * 2.9999f));
}

KwFxNode_Formant2::~KwFxNode_Formant2()
{
    // The block is emptied before the memory it views is released.
    workBlock = {};
    workData.free();
}

void KwFxNode_Formant2::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // Channels 0 and 1 hold the copied input and channels 2 and 3 receive each band's output;
    // numSamples is later clamped to this length.
    workBlock = juce::dsp::AudioBlock<float> (workData, 4, spec.maximumBlockSize);
    workBlock.clear();

    for (auto& band : bands)
    {
        // The rate given to the bands never drops below 1000 Hz.
        band.setSampleRate (juce::jmax ((float) spec.sampleRate, 1000.0f));
        band.reset();
        // 0.03 s is the same time setSmoothingTime gives at the knob's centre.
        band.smoothingTime = 0.03f;
    }

    kw::fxnode::prepareRamp (smoothRamp, spec.sampleRate, 0.0005);

    for (auto& ramp : levelRamps)
        kw::fxnode::prepareRamp (ramp, spec.sampleRate, 0.003);

    kw::fxnode::prepareRamp (gainRamp, spec.sampleRate, 0.0003);
}

void KwFxNode_Formant2::reset()
{
    for (auto& band : bands)
        band.reset();
}

void KwFxNode_Formant2::setSmoothingTime (float x) noexcept
{
    // 2.4 ms at 0, 30 ms at the centre, 600 ms at 1.
    float seconds = 0.03f;

    // Example: x = 0.25 gives 2.4 + 27.6 * 0.5 = 16.2 ms. x = 0.75 gives 0.5^1.9 = 0.268, so 0.03
    // + 0.57 * 0.268 = about 0.183 s.
    if (x < 0.5f)
        seconds = 0.0024f + 0.0276f * 2.0f * x;
    else if (x > 0.5f)
        seconds = 0.03f + 0.57f * std::pow (2.0f * x - 1.0f, 1.9f);

    for (auto& band : bands)
        band.smoothingTime = seconds;
}

void KwFxNode_Formant2::processBlock (const juce::dsp::ProcessContextReplacing<float>& context,
                                      juce::dsp::AudioBlock<float>& modSignals,
                                      const ParamData& paramData,
                                      const ModActiveFlags& modActive,
                                      int numSamples)
{
    auto& output = context.getOutputBlock();
    // Samples beyond the work block's length are left unprocessed.
    numSamples = juce::jmin (numSamples, (int) output.getNumSamples(), (int) workBlock.getNumSamples());

    if (numSamples < 1)
        return;

    auto block = output.getSubBlock (0, (size_t) numSamples);
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), 2);
    const kwnode::BlockControls controls { paramData, modSignals, modActive, numSamples };

    // Vowel and group are read once per block, so target frequencies change only at block edges.
    const auto group = groupIndex (controls.value (3, 0.0001f, 0.9999f));
    const auto vowel = vowelIndex (controls.value (1, 0.0001f, 0.9999f));

    for (int b = 0; b < numBands; ++b)
    {
        bandFrequencies[(size_t) b] = formantFrequencies[vowel][group][b];
        levelRamps[(size_t) b].setTargetValue (juce::Decibels::decibelsToGain (formantLevels[vowel][b]));
    }

    smoothRamp.setTargetValue (controls.value (2, 0.0001f, 0.9999f));

    const auto gainPosition = controls.value (4, 0.0001f, 0.9999f);
    // 0 to +12 dB; position 0.5 gives 10^0.3, about 2.0.
    gainRamp.setTargetValue (std::pow (10.0f, 12.0f * gainPosition / 20.0f));

    // The copy below is taken after this, so the bands see a quarter of the level. The 4 applied
    // at the end undoes it.
    block.multiplyBy (0.25f);

    auto input = workBlock.getSubBlock (0, (size_t) numSamples).getSubsetChannelBlock (0, 2);
    auto bandOut = workBlock.getSubBlock (0, (size_t) numSamples).getSubsetChannelBlock (2, 2);

    // With a mono block, the second input channel is cleared so channel 1 of the bands sees
    // silence.
    for (int ch = 0; ch < 2; ++ch)
    {
        if (ch < numChannels)
            input.getSingleChannelBlock ((size_t) ch).copyFrom (block.getSingleChannelBlock ((size_t) ch));
        else
            input.getSingleChannelBlock ((size_t) ch).clear();
    }

    float smoothPosition = 0.0f;

    // setSmoothingTime runs only when advanceOrFirst returns true, using the position it writes.
    if (kwnode::advanceOrFirst (smoothRamp, firstBlock, smoothPosition))
        setSmoothingTime (smoothPosition);

    // The formants glide from one vowel to the next, but the first block starts on its vowel:
    // from 0 Hz a slow glide would sweep up through the whole range first.
    if (firstBlock)
        for (int b = 0; b < numBands; ++b)
            bands[(size_t) b].jumpTo (bandFrequencies[(size_t) b]);

    firstBlock = false;

    // Band 0 overwrites the block and later bands add to it, so the block ends up as the sum of
    // all three bands.
    for (int b = 0; b < numBands; ++b)
    {
        bands[(size_t) b].processBlock (input, bandOut, bandFrequencies[(size_t) b], numSamples);
        kwnode::multiplyByRamp (bandOut, 2, numSamples, levelRamps[(size_t) b]);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto destination = block.getSingleChannelBlock ((size_t) ch);
            const auto source = bandOut.getSingleChannelBlock ((size_t) ch);

            if (b == 0)
                destination.copyFrom (source);
            else
                destination.add (source);
        }
    }

    block.multiplyBy (4.0f);
    // Make-up gain is applied per sample over the active channels.
    kwnode::multiplyByRamp (block, numChannels, numSamples, gainRamp);
}

void KwFxNode_Formant2::setCurParamState (std::array<float, 5> knobState, std::array<float, 4>)
{
    // Setting both the ramp and the band times here means a restored state takes effect without a
    // glide.
    smoothRamp.setCurrentAndTargetValue (knobState[1]);
    setSmoothingTime (knobState[1]);
}
