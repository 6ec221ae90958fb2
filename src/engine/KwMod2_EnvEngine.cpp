/*
 * Carries out the envelope follower: the laws that map 0..1 settings to frequencies, times and
 * gains, the preparation and the per-block chain. prepare sets the sample rate, the ramp lengths
 * and the filter coefficients, then clears the state through reset. Each processBlock reads the
 * settings once, moves the filter glides one step, and runs the filters, delay, pre-smoother,
 * envelope and smoother in one sample loop on local copies of their states, which it writes back
 * afterwards. Gain, clip, amount and inversion then act on the whole block. jumpToSettings and
 * restart set ramps and state directly between blocks.
 */
#include "KwMod2_EnvEngine.h"

#include <cmath>

namespace
{
// States at or below this magnitude are set to exactly zero at the end of each block, so a decayed
// tail ends at zero rather than lingering at tiny values.
constexpr float stateFloor = 1.0e-8f;

void snapToZero (float& state) noexcept
{
    if (std::abs (state) <= stateFloor)
        state = 0.0f;
}

// Steps of the gain, amount and filter ramps: half a millisecond, counted in samples for the
// gain and amount and in blocks for the filters.
int shortRampSteps (double sampleRate) noexcept
{
    // At 48 kHz this is 24 steps. Below 2 kHz the floor gives 0 steps, and a ramp with 0 steps
    // jumps straight to its target.
    return (int) std::floor (sampleRate * 0.0005f);
}
} // namespace

//==============================================================================
void KwMod2_EnvEngine::OnePoleFilter::setSampleRate (float newSampleRate) noexcept
{
    // The 1000 Hz floor keeps invSampleRate finite; a zero or negative rate becomes 1000 Hz.
    sampleRate = std::max (newSampleRate, 1000.0f);
    invSampleRate = 1.0f / sampleRate;
}

void KwMod2_EnvEngine::OnePoleFilter::setFrequency (float hz) noexcept
{
    // Below Nyquist: at very low sample rates the high-pass law reaches past it, where tan
    // turns negative and the coefficient blows up.
    frequency = std::min (hz, 0.45f * sampleRate);
    // Prewarped one-pole gain: at a frequency of a quarter of the sample rate, tan (pi / 4) is 1
    // and the coefficient is 0.5. The sample loop uses it as v = (x - state) * coefficient.
    const auto t = std::tan (juce::MathConstants<float>::pi * frequency * invSampleRate);
    coefficient = t / (1.0f + t);
}

void KwMod2_EnvEngine::OnePoleFilter::snapState() noexcept
{
    snapToZero (state);
}

//==============================================================================
float KwMod2_EnvEngine::highPassFrequency (float x) noexcept
{
    // From 20 Hz at x = 0 to 1000 Hz at x = 1, exponentially; x = 0.5 gives about 141 Hz.
    return 20.0f * std::pow (50.0f, x);
}

float KwMod2_EnvEngine::lowPassFrequency (float x, float lowestFrequency, float filterSampleRate) noexcept
{
    // The top is 15 kHz, or 0.409 of the rate if that is lower: 18 kHz at 44.1 kHz leaves 15 kHz,
    // while 32 kHz gives about 13.1 kHz.
    const auto top = std::min (15000.0f, 0.409f * filterSampleRate);
    return lowestFrequency * std::pow (top / lowestFrequency, x);
}

float KwMod2_EnvEngine::attackTime (float x) noexcept
{
    constexpr float ln20 = 2.9957323f;
    // (20^x - 1) / 19 runs from 0 to 1 on an exponential curve, so attack spans 10 ms at x = 0 to
    // 250 ms at x = 1.
    return (juce::dsp::FastMathApproximations::exp (x * ln20) - 1.0f) / 19.0f * 0.24f + 0.01f;
}

float KwMod2_EnvEngine::releaseTime (float x) noexcept
{
    constexpr float ln20 = 2.9957323f;
    // The same curve as attack, spanning 15 ms to 800 ms.
    return (juce::dsp::FastMathApproximations::exp (x * ln20) - 1.0f) / 19.0f * 0.785f + 0.015f;
}

float KwMod2_EnvEngine::gainFactor (float x) noexcept
{
    // From 0 dB to +16 dB: x = 1 gives about 6.31.
    return std::pow (10.0f, 16.0f * x / 20.0f);
}

float KwMod2_EnvEngine::delayTime (float x) noexcept
{
    // From 0 to 0.499 s; x = 0.5 gives about 0.176 s.
    return 0.499f * std::pow (x, 1.5f);
}

//==============================================================================
KwMod2_EnvEngine::KwMod2_EnvEngine (EnvData& data, int /*index*/)
    : settings (&data)
{
    initialize();
}

KwMod2_EnvEngine::~KwMod2_EnvEngine() = default;

void KwMod2_EnvEngine::initialize()
{
    // Before any preparation spec holds its default 10 kHz, which gives 5 steps.
    const auto steps = shortRampSteps (spec.sampleRate);

    for (auto* ramp : { &gainRamp, &amountRamp, &highPassValue, &lowPassValue })
        ramp->reset (steps);

    delayTimeRamp.reset (delayRampSteps);

    gainRamp.setCurrentAndTargetValue (1.0f);
    amountRamp.setCurrentAndTargetValue (1.0f);
    highPassValue.setCurrentAndTargetValue (0.0f);
    lowPassValue.setCurrentAndTargetValue (1.0f);
    delayTimeRamp.setCurrentAndTargetValue (0.0f);

    detectors.setSampleRate ((float) spec.sampleRate);
    highPass.setSampleRate ((float) spec.sampleRate);
    lowPass.setSampleRate ((float) spec.sampleRate);
}

void KwMod2_EnvEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    // Caps the samples processBlock renders per call.
    workCapacity = (int) spec.maximumBlockSize;

    const auto sampleRate = (float) spec.sampleRate;
    detectors.setSampleRate (sampleRate);

    delay.prepare (sampleRate);

    const auto steps = shortRampSteps (spec.sampleRate);

    for (auto* ramp : { &gainRamp, &amountRamp, &highPassValue, &lowPassValue })
        ramp->reset (steps);

    delayTimeRamp.reset (delayRampSteps);
    // Keeps the delay where its ramp currently stands rather than jumping to the target.
    delay.setDelayTime (delayTimeRamp.getCurrentValue());

    highPass.setSampleRate (sampleRate);
    lowPass.setSampleRate (sampleRate);
    // The coefficient values are set to the targets, so the next block's advance finds no change
    // and keeps these coefficients until a target moves.
    highPassCoefValue = highPassValue.getTargetValue();
    lowPassCoefValue = lowPassValue.getTargetValue();
    highPass.setFrequency (highPassFrequency (highPassCoefValue));
    lowPass.setFrequency (lowPassFrequency (lowPassCoefValue, preparedLowPassBottom, lowPass.sampleRate));

    // reset leaves the pre-smoother, the output smoother and the delay contents as they are;
    // restart clears those as well.
    reset();
}

void KwMod2_EnvEngine::reset()
{
    envelope = 0.0f;
    highPass.state = 0.0f;
    lowPass.state = 0.0f;
}

//==============================================================================
void KwMod2_EnvEngine::updateFilterFrequencies() noexcept
{
    // A glide moves the coefficient one step per block. The value is also compared with the
    // one the coefficient came from, because a ramp without steps (below 2 kHz) jumps without
    // ever gliding.
    auto advance = [] (LinearRamp& ramp, float& coefValue)
    {
        // getNextValue is called once per block, so a glide takes as many blocks as the ramp has
        // steps.
        const auto value = ramp.isSmoothing() ? ramp.getNextValue() : ramp.getCurrentValue();

        if (value == coefValue)
            return false;

        coefValue = value;
        return true;
    };

    if (advance (highPassValue, highPassCoefValue))
        highPass.setFrequency (highPassFrequency (highPassCoefValue));

    if (advance (lowPassValue, lowPassCoefValue))
        lowPass.setFrequency (lowPassFrequency (lowPassCoefValue, glidingLowPassBottom, lowPass.sampleRate));
}

void KwMod2_EnvEngine::jumpToSettings() noexcept
{
    // The coefficients follow in the block, from the values as a glide would have ended.
    highPassValue.setCurrentAndTargetValue (settings->hp.load());
    lowPassValue.setCurrentAndTargetValue (settings->lp.load());
    delayTimeRamp.setCurrentAndTargetValue (delayTime (settings->delay.load()));
    gainRamp.setCurrentAndTargetValue (gainFactor (settings->gain.load()));
    amountRamp.setCurrentAndTargetValue (settings->amp.load());
}

void KwMod2_EnvEngine::restart() noexcept
{
    reset();
    preSmootherState = 0.0f;
    smoothState = 0.0f;
    delay.clear();
}

void KwMod2_EnvEngine::processBlock (juce::dsp::AudioBlock<float>& out, juce::dsp::AudioBlock<float>& mainIn,
                                     juce::dsp::AudioBlock<float>& sideChainIn, float, bool, int numSamples)
{
    // Output is clamped to the prepared capacity as well as to the block's length.
    const auto n = std::min ({ numSamples, workCapacity, (int) out.getNumSamples() });

    if (n <= 0 || out.getNumChannels() == 0)
        return;

    // 1. Settings, each read once.
    highPassValue.setTargetValue (settings->hp.load());
    lowPassValue.setTargetValue (settings->lp.load());

    delayTimeRamp.setTargetValue (delayTime (settings->delay.load()));
    // One step per block: a new delay time arrives over delayRampSteps (4) blocks.
    delay.setDelayTime (delayTimeRamp.getNextValue());

    detectors.setAtkSec (attackTime (settings->atk.load()));
    detectors.setRelSec (releaseTime (settings->rel.load()));

    gainRamp.setTargetValue (gainFactor (settings->gain.load()));
    amountRamp.setTargetValue (settings->amp.load());

    const auto smth = settings->smth.load();
    // Coefficient of the output smoother: smth = 1 gives about 0.99991 and smth = 0.001 about
    // 0.98997; smoothM = 1 - g keeps a steady level unchanged.
    smoothG = smth > 0.0f ? std::pow (smth, 0.1f) * 0.019909978f + 0.98f : 0.0f;
    smoothM = 1.0f - smoothG;

    sideChainOn = settings->sc.load();
    const auto inverted = settings->inv.load();

    // 2. Filter glides.
    updateFilterFrequencies();

    auto* output = out.getChannelPointer (0);

    // 3. to 8. in one pass: detector input, band limiting, rectification, delay, pre-smoother,
    // attack/release on 2.25 times its level and the output smoother.
    auto& source = sideChainOn ? sideChainIn : mainIn;
    const auto numChannels = (int) source.getNumChannels();
    // No channel to listen to (side-chain on without a side-chain bus) is silence.
    const auto available = numChannels > 0 ? std::min (n, (int) source.getNumSamples()) : 0;
    const float* in0 = numChannels > 0 ? source.getChannelPointer (0) : nullptr;
    const float* in1 = numChannels > 1 ? source.getChannelPointer (1) : nullptr;
    constexpr float monoScale = 0.9f;
    // The same signal on both channels reaches about 1.27 times its level, against 0.9 times for a
    // single channel.
    constexpr float stereoScale = 0.9f * 0.707f;

    const auto highCoef = highPass.coefficient;
    const auto lowCoef = lowPass.coefficient;
    const auto attackCoef = detectors.getAttackCoef();
    const auto releaseCoef = detectors.getReleaseCoef();
    const auto g = smoothG;
    const auto m = smoothM;
    // These locals carry the states through the loop and are written back after it.
    auto hs = highPass.state;
    auto ls = lowPass.state;
    auto pre = preSmootherState;
    auto env = envelope;
    auto y = smoothState;
    auto tap = delay.begin();

    for (int i = 0; i < n; ++i)
    {
        auto x = 0.0f;

        if (i < available)
            x = in1 != nullptr ? in0[i] * stereoScale + in1[i] * stereoScale : in0[i] * monoScale;

        // Topology-preserving one-pole: low is the low-passed sample and the state advances to low
        // + v. Subtracting low from x leaves the high-passed signal, which feeds the low-pass
        // below.
        auto v = (x - hs) * highCoef;
        auto low = hs + v;
        hs = low + v;
        x -= low;

        v = (x - ls) * lowCoef;
        low = ls + v;
        ls = low + v;

        // The rectified low-pass output passes through the delay tap before any smoothing.
        const auto rectified = tap.process (std::abs (low));

        // With a coefficient of about 1/50.5, each sample closes about 2% of the gap to the
        // rectified input.
        pre = preSmootherCoef * rectified + (1.0f - preSmootherCoef) * pre;
        const auto p = 2.25f * pre;
        // The attack coefficient applies while the scaled level is above the envelope. c is the
        // fraction of the gap the envelope keeps each sample.
        const auto c = p > env ? attackCoef : releaseCoef;
        env = p + (env - p) * c;

        // g = 0 passes the envelope through (0 y + 1 env is env exactly).
        y = g * y + m * env;
        output[i] = y;
    }

    // Hands the advanced tap back so the delay's position carries into the next block.
    delay.end (tap);
    highPass.state = hs;
    lowPass.state = ls;
    preSmootherState = pre;
    envelope = env;
    smoothState = y;

    // 9. to 11. Gain, clip, amount; a factor of exactly 1 changes nothing.
    auto applyRamp = [output, n] (LinearRamp& ramp)
    {
        // While gliding, the factor advances per sample; once settled, a constant multiply is
        // used, skipped when the factor is exactly 1.
        if (ramp.isSmoothing())
        {
            for (int i = 0; i < n; ++i)
                output[i] *= ramp.getNextValue();
        }
        else if (ramp.getTargetValue() != 1.0f)
        {
            juce::FloatVectorOperations::multiply (output, ramp.getTargetValue(), n);
        }
    };

    applyRamp (gainRamp);
    // The clip comes after the gain and before the amount: with an amount of 0.5 the output stays
    // below about 0.5.
    juce::FloatVectorOperations::clip (output, output, 0.0f, 0.99999f, n);
    applyRamp (amountRamp);

    // 12. Inversion.
    if (inverted)
    {
        // Negation and adding 1 give 1 - y, so 0.2 becomes 0.8 and the range stays 0..1.
        juce::FloatVectorOperations::negate (output, output, n);
        juce::FloatVectorOperations::add (output, 1.0f, n);
    }

    // Zeroing happens once per block, after the loop has written the states back.
    snapToZero (envelope);
    snapToZero (preSmootherState);
    snapToZero (smoothState);
    highPass.snapState();
    lowPass.snapState();
}
