/*
 * Builds a phaser from two chains of six first-order allpass stages; all stages of a chain share
 * one coefficient. Each block, processLfoBlock sets ramps from knobs and modulation and runs the
 * phasor into phaseBlock. It then shapes phaseBlock through a squared-triangle table and scales it
 * by depth. Each sample, a chain refreshes its coefficient from the shaped LFO once every 32
 * samples and runs the input plus last feedback through the six stages. The output is saturated
 * and high- and low-passed into the next feedback value. prepare must run first, since it creates
 * the smoother, filters and phasor.
 */
#include "KwFxNode_Phaser.h"

#include <cstddef>
#include <type_traits>

namespace
{
// Between updates the stages keep their previous coefficient, so each channel recomputes k once
// per 32 samples.
constexpr int coefficientInterval = 32;

float allpassCoefficient (float a) noexcept
{
    // For example, a = 400/22050 ≈ 0.0181 gives k ≈ 0.9819/1.0181 ≈ 0.964, and a = 0 gives 1.
    return (1.0f - a) / (1.0f + a);
}
} // namespace

KwFxNode_Phaser::KwFxNode_Phaser()
{
    shapeTable.initialise (
        [] (float p)
        {
            // p = 0.5 gives 1, p = 0 or 1 gives 0, and p = 0.25 gives 0.25, so the sweep dwells
            // near its low end.
            const auto tri = 1.0f - 2.0f * std::abs (p - 0.5f);
            return tri * tri;
        },
        128);
}

KwFxNode_Phaser::~KwFxNode_Phaser() = default;

float KwFxNode_Phaser::feedbackGainFor (float position) noexcept
{
    // Negative positions clamp to 0 before the square root. Position 0.25 gives 0.3 + 0.697·0.5 ≈
    // 0.65.
    return 0.3f + 0.697f * std::sqrt (juce::jmax (position, 0.0f));
}

void KwFxNode_Phaser::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    createSmoother (spec, 0.1f);
    createOnePole (spec);
    createPhasor (spec);

    kw::fxnode::prepareRamp (rateRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (depthRamp, spec.sampleRate, 0.01);
    kw::fxnode::prepareRamp (widthRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (feedbackRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (lpRamp, spec.sampleRate, 0.0005);
    kw::fxnode::prepareRamp (hpRamp, spec.sampleRate, 0.0005);

    // The sweep runs from 400 Hz to 8 kHz, as fractions of the Nyquist frequency.
    const auto sampleRate = (float) spec.sampleRate;
    // At 48 kHz the sweep spans 400/24000 ≈ 0.0167 to 8000/24000 ≈ 0.333.
    minFrequency = 400.0f / (0.5f * sampleRate);
    maxFrequency = juce::jmax (8000.0f / (0.5f * sampleRate), minFrequency);

    hpFreqMin = 250.0f;
    hpFreqMax = 1000.0f;
    lpFreqMin = 300.0f;
    // The low-pass ceiling is 13 kHz or Nyquist, whichever is lower; at 22.05 kHz this gives
    // 11025.
    lpFreqMax = juce::jmax (300.0f, juce::jmin (13000.0f, 0.5f * sampleRate));

    for (auto& chain : chains)
    {
        for (auto& stage : chain)
        {
            stage.sampleRate = sampleRate;
            stage.invSampleRate = 1.0f / sampleRate;
            // k is derived from each stage's default a until the first coefficient update replaces
            // it.
            stage.k = allpassCoefficient (stage.a);
            stage.s = 0.0f;
        }
    }
}

void KwFxNode_Phaser::reset()
{
    for (auto& chain : chains)
        for (auto& stage : chain)
            stage.s = 0.0f;

    // What the chain last handed back to its input is the signal before, too.
    feedbackState[0] = feedbackState[1] = 0.0f;
    // The filters exist only after prepare, so reset must not come before it.
    hpFilter->reset();
    lpFilter->reset();
}

void KwFxNode_Phaser::processLfoBlock (juce::dsp::AudioBlock<float>& block, int numSamples, int numChannels,
                                       const ParamData& paramData, const kwnode::BlockControls& controls)
{
    // Button 2 spreads the channels by half the ramp value, so the 0.9 target ends up as a
    // 0.45-cycle offset.
    widthRamp.setTargetValue (paramData.button (2) > 0.0f ? 0.9f : 0.0f);

    rateRamp.setTargetValue (controls.value (1, 0.0f, 1.0f));
    float value = 0.0f;

    // At v = 0.5 the rate is 0.05·√200 ≈ 0.71 Hz.
    if (kwnode::advanceOrFirst (rateRamp, firstBlock, value))
        phasor->setRate (std::exp (5.2983174f * value - 2.9957323f)); // 0.05 x 200^v: 0.05 Hz to 10 Hz

    depthRamp.setTargetValue (controls.value (2, 0.0f, 1.0f));
    feedbackRamp.setTargetValue (controls.value (3, 0.001f, 1.0f));

    // Only the exponential map below limits the cutoff position, as both ends are meaningful.
    auto cutoff = paramData.knob (4);

    // With modulation, its block maximum is added to the knob.
    if (const auto* mod = controls.mod (4))
        cutoff += juce::FloatVectorOperations::findMaximum (mod, numSamples);

    // In high-pass mode the low-pass is fully open at 1 and the cutoff drives the high-pass.
    // Otherwise the high-pass sits at 0 and the cutoff drives the low-pass.
    if (paramData.button (4) > 0.0f)
    {
        lpRamp.setTargetValue (1.0f);
        hpRamp.setTargetValue (cutoff);
    }
    else
    {
        hpRamp.setTargetValue (0.0f);
        lpRamp.setTargetValue (cutoff);
    }

    kwnode::advanceToneFilters (*this, hpRamp, lpRamp);

    kw::fxnode::startAtTargetOnFirstBlock (feedbackRamp, firstBlock);
    kw::fxnode::startAtTargetOnFirstBlock (widthRamp, firstBlock);
    firstBlock = false;
    // The loop works on a quarter of the input level, and the result is raised by 4 at the end.
    block.multiplyBy (0.25f);

    const auto feedbackAmount = feedbackRamp.getNextValue();
    phasor->stereoOffset.exchange (0.5f * widthRamp.getNextValue());

    phasor->process (phaseBlock, numSamples);

    // phaseBlock has two channels, so both are shaped even for mono audio.
    for (int ch = 0; ch < 2; ++ch)
        shapeTable.apply (phaseBlock.getChannelPointer ((size_t) ch), numSamples);

    auto shaped = phaseBlock.getSubBlock (0, (size_t) numSamples);
    // At depth 0 the shaped LFO is 0, so a stays at minFrequency.
    kwnode::multiplyByRamp (shaped, 2, numSamples, depthRamp);

    for (auto& chain : chains)
        for (auto& stage : chain)
            if (! (std::abs (stage.s) > 1.0e-8f))
                stage.s = 0.0f;

    const auto feedbackGain = feedbackGainFor (feedbackAmount);

    kw::kwdsp::OnePoleBlock<float> hp (*hpFilter), lp (*lpFilter);

    float* audio[2] = { block.getChannelPointer (0), numChannels > 1 ? block.getChannelPointer (1) : nullptr };
    const float* lfo[2] = { phaseBlock.getChannelPointer (0), phaseBlock.getChannelPointer (1) };

    // Both channels advance in the same sample loop: each chain is one long line of dependent
    // steps, and with the other channel's beside it the processor has work while either waits.
    // The stages, coefficients and feedback sit in locals for the run (see OnePoleBlock).
    auto runChains = [&] (auto channelCount)
    {
        // The channel count arrives as a type, so it is a compile-time constant that sizes the
        // local arrays.
        constexpr int channels = decltype (channelCount)::value;
        constexpr auto size = (std::size_t) channels;
        float s[size][(std::size_t) numStages];
        float a[size], k[size], feedback[size];
        int countdown[size];

        for (int ch = 0; ch < channels; ++ch)
        {
            for (int st = 0; st < numStages; ++st)
                s[ch][st] = chains[(size_t) ch][(size_t) st].s;

            a[ch] = chains[(size_t) ch][0].a;
            k[ch] = chains[(size_t) ch][0].k;
            feedback[ch] = feedbackState[ch];
            countdown[ch] = updateCountdown[ch];
        }

        for (int i = 0; i < numSamples; ++i)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                // The feedback value comes from this channel's previous sample.
                auto x = audio[ch][i] + feedback[ch];

                // A countdown of 0 after construction refreshes the coefficient on the first
                // sample. After that, a reload to 32 followed by counting down to 1 gives a
                // refresh every 32 samples.
                if (countdown[ch] <= 1)
                {
                    // With depth 1 and the LFO at its peak of 1, a reaches maxFrequency.
                    a[ch] = minFrequency + (maxFrequency - minFrequency) * lfo[ch][i];
                    k[ch] = allpassCoefficient (a[ch]);
                    countdown[ch] = coefficientInterval;
                }
                else
                {
                    --countdown[ch];
                }

                for (int st = 0; st < numStages; ++st)
                {
                    // Each stage is a first-order allpass with one state: y = s − k·x, then s =
                    // k·y + x.
                    const auto y = s[ch][st] - k[ch] * x;
                    s[ch][st] = k[ch] * y + x;
                    x = y;
                }

                // The loop path is saturator, then high-pass, then low-pass, and it runs on this
                // channel's filter state.
                const auto limited = kw::fxnode::feedbackSaturator (feedbackGain * x);
                feedback[ch] = lp.lowPass (ch, hp.highPass (ch, limited));
                // The output is the chain alone; the notches come from the unit's dry/wet mix.
                audio[ch][i] = x;
            }
        }

        // Each channel counts on from block to block. One count shared by both would, at block
        // lengths that divide the interval, put every update on the same channel.
        for (int ch = 0; ch < channels; ++ch)
        {
            for (int st = 0; st < numStages; ++st)
            {
                auto& stage = chains[(size_t) ch][(size_t) st];
                stage.s = s[ch][st];
                stage.a = a[ch];
                stage.k = k[ch];
            }

            feedbackState[ch] = feedback[ch];
            updateCountdown[ch] = countdown[ch];
        }
    };

    if (numChannels > 1)
        runChains (std::integral_constant<int, 2>());
    else
        runChains (std::integral_constant<int, 1>());

    // Feedback values this small are flushed to 0 so they do not linger.
    for (auto& state : feedbackState)
        if (std::abs (state) <= 1.0e-8f)
            state = 0.0f;

    hp.store (*hpFilter);
    lp.store (*lpFilter);
    hpFilter->snapToZero();
    lpFilter->snapToZero();

    block.multiplyBy (4.0f);
}

void KwFxNode_Phaser::setCurParamState (std::array<float, 5> knobState, std::array<float, 4>)
{
    // Index 0 is knob 1. Rate, depth and feedback jump to these values with no ramp; the buttons
    // are ignored.
    rateRamp.setCurrentAndTargetValue (knobState[0]);
    depthRamp.setCurrentAndTargetValue (knobState[1]);
    feedbackRamp.setCurrentAndTargetValue (knobState[2]);
}
