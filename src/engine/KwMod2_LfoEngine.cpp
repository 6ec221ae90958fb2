#include "KwMod2_LfoEngine.h"

#include <cmath>
#include <cstring>

namespace
{
std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}
} // namespace

KwMod2_LfoEngine::KwMod2_LfoEngine (LfoData& data, int /*index*/)
    : waveTables (sharedWaveTables()),
      settings (data)
{
    jitterRandom.setSeedRandomly();
    initialize();
}

KwMod2_LfoEngine::~KwMod2_LfoEngine() = default;

const KwMod2_LfoEngine::WaveTables& KwMod2_LfoEngine::sharedWaveTables()
{
    struct Built
    {
        Built()
        {
            const kwWavetableHandler shapes;
            for (int w = 0; w < kwWavetableHandler::numTableShapes; ++w)
                tables[(size_t) w].initialise (shapes.getWavetableFunc (w), 0.0f, 1.0f, (size_t) tablePoints);
        }

        WaveTables tables;
    };

    static const auto& built = *new Built();
    return built.tables;
}

void KwMod2_LfoEngine::initialize()
{
    saturationFunction = juce::dsp::FastMathApproximations::tanh<float>;
}

float KwMod2_LfoEngine::getFreeLfoRate (float x) noexcept
{
    // exp (ln 0.01 + x * ln 2000)
    return std::exp (x * 7.6009026f - 4.6051702f);
}

float KwMod2_LfoEngine::computeRate (bool sync, float rateControl) const noexcept
{
    if (! sync)
        return getFreeLfoRate (rateControl);

    return std::abs (getSyncedLfoRate (rateControl, phasor.tempo) * 1.0001f);
}

float KwMod2_LfoEngine::blockRate (bool sync, float rateControl) noexcept
{
    // Four LFOs each block would otherwise pay an exponential for a knob that rarely moves.
    // Compared as bits, so that any input the law could tell apart is worked out afresh.
    const auto control = bitsOf (rateControl);
    const auto tempo = bitsOf (phasor.tempo);

    if (! rateKnown || sync != rateSync || control != rateControlBits || tempo != rateTempoBits)
    {
        rateKnown = true;
        rateSync = sync;
        rateControlBits = control;
        rateTempoBits = tempo;
        rate = computeRate (sync, rateControl);
    }

    return rate;
}

void KwMod2_LfoEngine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    capacity = (int) spec.maximumBlockSize;

    // The phasor's second channel would only copy the first, which is all the LFO reads.
    phaseBlock = juce::dsp::AudioBlock<float> (phaseMemory, 1, (size_t) capacity);
    jitterBlock = juce::dsp::AudioBlock<float> (jitterMemory, 1, (size_t) capacity);
    jitterPhaseBlock = juce::dsp::AudioBlock<float> (jitterPhaseMemory, 1, (size_t) capacity);
    jitterPhaseBlock.clear();

    phasor.prepare (spec.sampleRate, capacity);
    jitterPhasor.prepare (spec.sampleRate, capacity);

    // Reseeded here, off the audio thread; the audio thread only draws from it.
    jitterRandom.setSeedRandomly();

    smoother.sampleRate = (float) spec.sampleRate;

    synced = settings.sync.load();
    phasor.setRate (computeRate (synced, settings.rate.load()));

    reset();
}

void KwMod2_LfoEngine::reset()
{
    phasor.phase = 0.0f;
    previousPhase = 1.0f;
    jitterBlock.clear();
}

void KwMod2_LfoEngine::setBpm (float bpm)
{
    if (! (bpm >= 10.0f))
        bpm = 10.0f;

    phasor.setTempo (bpm);
}

void KwMod2_LfoEngine::syncToHost (float ppq)
{
    if (! synced)
        return;

    const auto cycles = phasor.getRate() * phasor.invSampleRate * phasor.samplesPerBeat * ppq;

    if (! std::isfinite (cycles))
        return;

    auto phase = cycles - std::floor (cycles);

    // A tiny negative position (pre-roll) can round up to a whole cycle.
    if (phase >= 1.0f)
        phase = 0.0f;

    phasor.phase = phase;
}

void KwMod2_LfoEngine::renderSampleAndHold (float* out, int numSamples) noexcept
{
    const auto endPhase = phasor.phase;

    if (previousPhase > endPhase)
    {
        // The phase wrapped inside this block. The generator was seeded off the audio thread;
        // reseeding here would read the clock on every wrap.
        const auto value = random.nextFloat();

        if (out != nullptr)
        {
            const auto increment = phasor.getRate() * phasor.invSampleRate;
            auto samplesSinceWrap = numSamples;

            if (increment > 0.0f)
                samplesSinceWrap = (int) std::min (std::floor (endPhase / increment), (float) numSamples);

            const auto held = numSamples - samplesSinceWrap;
            juce::FloatVectorOperations::fill (out, heldValue, held);
            juce::FloatVectorOperations::fill (out + held, value, samplesSinceWrap);
        }

        heldValue = value;
    }
    else if (out != nullptr)
    {
        juce::FloatVectorOperations::fill (out, heldValue, numSamples);
    }

    previousPhase = endPhase;
}

void KwMod2_LfoEngine::renderJitter (bool rendered, int numSamples, float jit) noexcept
{
    // The faster the jitter, the larger: jit 1 moves at 100 Hz with a depth of 0.67.
    const auto jitterRate = std::max (100.0f * std::pow (jit, 2.5f), 0.0001f);
    jitterPhasor.setRateTarget (jitterRate);
    jitterDepth = jitterRate * 0.0066666f;

    auto phases = jitterPhaseBlock.getSubBlock (0, (size_t) numSamples);

    if (rendered)
        jitterPhasor.process (phases, numSamples);
    else
        jitterPhasor.advance (numSamples);

    const auto endPhase = jitterPhasor.phase;

    if (previousJitterPhase > endPhase)
    {
        segmentStart = segmentEnd;
        segmentEnd = 2.0f * (jitterRandom.nextFloat() - 0.5f);
    }

    previousJitterPhase = endPhase;

    if (! rendered)
        return;

    const auto* phase = phases.getChannelPointer (0);
    auto* jitter = jitterBlock.getChannelPointer (0);
    const auto span = segmentEnd - segmentStart;

    for (int i = 0; i < numSamples; ++i)
        jitter[i] = segmentStart + span * phase[i];

    juce::FloatVectorOperations::multiply (jitter, jitterDepth, numSamples);
}

void KwMod2_LfoEngine::processBlock (juce::dsp::AudioBlock<float>& out, float ppq, bool isPlaying, int numSamples)
{
    const auto n = std::min ({ numSamples, capacity, (int) out.getNumSamples() });

    if (n <= 0 || out.getNumChannels() == 0)
        return;

    runBlock (out.getChannelPointer (0), ppq, isPlaying, n);
}

void KwMod2_LfoEngine::keepTime (float ppq, bool isPlaying, int numSamples)
{
    const auto n = std::min (numSamples, capacity);

    if (n > 0)
        runBlock (nullptr, ppq, isPlaying, n);
}

bool KwMod2_LfoEngine::needsEveryBlock() const noexcept
{
    // The smoother's state follows every rendered sample; nothing shorter than rendering
    // keeps it where it would have been.
    return settings.smth.load() > 0.0f;
}

void KwMod2_LfoEngine::runBlock (float* y, float ppq, bool isPlaying, int n) noexcept
{
    // Each setting read once.
    const auto wave = juce::jlimit (0, 7, settings.wave.load());
    const auto rateControl = settings.rate.load();
    const auto sync = settings.sync.load();
    const auto ph = settings.ph.load();
    const auto inv = settings.inv.load();
    const auto offst = settings.offst.load();
    const auto jit = settings.jit.load();
    const auto squ = settings.squ.load();
    const auto sat = settings.sat.load();
    const auto wid = settings.wid.load();
    const auto smth = settings.smth.load();

    // Acts only if the previous block (or the preparation) already ran synced, so the phase
    // locks from the second block after sync is switched on.
    if (isPlaying && sync)
        syncToHost (ppq);

    if (ph != phasor.phaseOffset)
        phasor.phaseOffset = juce::jlimit (0.0f, 0.9999f, ph);

    auto phases = phaseBlock.getSubBlock (0, (size_t) n);

    if (y != nullptr)
        phasor.process (phases, n);
    else
        phasor.advance (n);

    // The new rate applies from the next block.
    synced = sync;
    phasor.setRate (blockRate (sync, rateControl));

    if (wave == (int) LfoWaveIndex::Rnd)
    {
        renderSampleAndHold (y, n);
    }
    else if (y != nullptr)
    {
        const auto& table = waveTables[(size_t) wave];
        const auto* phase = phases.getChannelPointer (0);

        for (int i = 0; i < n; ++i)
            y[i] = table.processSampleUnchecked (phase[i]);
    }

    // Unread, only the random draws remain: they keep the sequence where it would have been.
    if (jit > 0.0f)
        renderJitter (y != nullptr, n, jit);

    if (y == nullptr)
        return;

    if (inv)
    {
        juce::FloatVectorOperations::negate (y, y, n);
        juce::FloatVectorOperations::add (y, 1.0f, n);
    }

    if (squ)
        juce::FloatVectorOperations::multiply (y, y, n);

    if (sat)
        for (int i = 0; i < n; ++i)
            y[i] = saturationFunction (2.0f * y[i]);

    if (jit > 0.0f)
        juce::FloatVectorOperations::add (y, jitterBlock.getChannelPointer (0), n);

    if (offst != 0.0f)
        juce::FloatVectorOperations::add (y, offst, n);

    if (smth > 0.0f)
    {
        // 3 ms to 600 ms, never fewer than 10 samples.
        const auto timeInSamples = (smth * smth * smth * 0.597f + 0.003f) * smoother.sampleRate;
        const auto coef = 1.0f / std::max (timeInSamples, 10.0f);
        smoother.riseCoef = coef;
        smoother.fallCoef = coef;

        juce::dsp::AudioBlock<float> output (&y, 1, (size_t) n);
        smoother.processBlock (output, n);
    }

    // Width pulls the wave towards the middle.
    if (wid != 1.0f)
    {
        juce::FloatVectorOperations::multiply (y, wid, n);
        juce::FloatVectorOperations::add (y, (1.0f - wid) * 0.5f, n);
    }

    juce::FloatVectorOperations::clip (y, y, 0.0f, 1.0f, n);
}
