#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>

// Two-way Linkwitz-Riley split (second order): the low output is two identical one-pole
// low-passes in series, the high output is a one-pole allpass at the same frequency minus
// the low output, so low + high is exactly that allpass.
template <typename SampleType>
class XoverFilter
{
public:
    static constexpr int maxChannels = 2;

    // Highest crossover frequency as a fraction of the sample rate: the recursions stay
    // stable and the rational sine/cosine stay accurate well away from Nyquist.
    static constexpr float maxFreqRatio = 0.45f;
    static constexpr float minFreq = 1.0f;

    XoverFilter()
    {
        freqRamp.reset (35);
        freqRamp.setCurrentAndTargetValue (constructionFreq);
        updateCoefficients (constructionFreq);
    }

    void prepare (const juce::dsp::ProcessSpec& newSpec)
    {
        spec = newSpec;
        sampleRate = juce::jmax (1000.0f, (float) spec.sampleRate);
        samplePeriod = 1.0f / sampleRate;

        // The glide advances once per block, so it lasts this many blocks at any block size.
        freqRamp.reset ((int) std::floor (0.0008f * (float) spec.sampleRate));

        for (auto& ch : state)
            ch.fill (SampleType (0));

        updateCoefficients (freqRamp.getCurrentValue());
    }

    // The recursions start from silence; the frequency and its glide stay where they are.
    void reset() noexcept
    {
        for (auto& ch : state)
            ch.fill (SampleType (0));
    }

    // The recursion of one channel with its coefficients and states in locals, for loops that
    // run several filters sample by sample.
    struct Section
    {
        SampleType a, g, s0, s1, s2;

        void tick (SampleType x, SampleType& low, SampleType& high) noexcept
        {
            step (x, a, g, s0, s1, s2, low, high);
        }

        // One sample of the section for any type with lane-wise float arithmetic: a vector of
        // several channels' samples runs the same operations in the same order as one float.
        template <typename V>
        static void step (V x, V a, V g, V& s0, V& s1, V& s2, V& low, V& high) noexcept
        {
            const V v = x - a * s0;
            const V ap = a * v + s0;
            s0 = v;

            V u = (x - s1) * g;
            const V y1 = s1 + u;
            s1 = y1 + u;

            u = (y1 - s2) * g;
            const V y2 = s2 + u;
            s2 = y2 + u;

            low = y2;
            high = ap - y2;
        }
    };

    // Step 1 of a block: the frequency ramp advances once and the coefficients follow it.
    void advanceFrequency (float freq) noexcept
    {
        freqRamp.setTargetValue (limitFrequency (freq));
        if (freqRamp.isSmoothing())
            updateCoefficients (freqRamp.getNextValue());
    }

    // The frequency taken at once, without a glide: a block that starts where nothing was heard.
    void jumpTo (float freq) noexcept
    {
        freqRamp.setCurrentAndTargetValue (limitFrequency (freq));
        updateCoefficients (freqRamp.getCurrentValue());
    }

    Section loadSection (int channel) const noexcept
    {
        const auto& s = state[(size_t) channel];
        return { (SampleType) a, (SampleType) G, s[0], s[1], s[2] };
    }

    // Keeps a channel's states after its block, tiny ones set to zero.
    void storeSection (int channel, const Section& section) noexcept
    {
        auto& s = state[(size_t) channel];
        s[0] = snapToZero (section.s0);
        s[1] = snapToZero (section.s1);
        s[2] = snapToZero (section.s2);
    }

    void processBlock (juce::dsp::AudioBlock<SampleType>& in, juce::dsp::AudioBlock<SampleType>& low,
                       juce::dsp::AudioBlock<SampleType>& high, float freq, int numSamples)
    {
        advanceFrequency (freq);

        const int numChannels = std::min ({ (int) in.getNumChannels(), maxChannels, (int) low.getNumChannels(),
                                            (int) high.getNumChannels() });

        for (int c = 0; c < numChannels; ++c)
        {
            const SampleType* x = in.getChannelPointer ((size_t) c);
            SampleType* lo = low.getChannelPointer ((size_t) c);
            SampleType* hi = high.getChannelPointer ((size_t) c);
            auto section = loadSection (c);

            for (int i = 0; i < numSamples; ++i)
                section.tick (x[i], lo[i], hi[i]);

            storeSection (c, section);
        }
    }

    // The frequency the filter will use for a requested one: kept clear of Nyquist.
    float limitFrequency (float freq) const
    {
        return juce::jlimit (minFreq, maxFreqRatio * sampleRate, freq);
    }

    float getCurrentFrequency() const { return freqRamp.getCurrentValue(); }
    float getTargetFrequency() const { return freqRamp.getTargetValue(); }
    bool isGliding() const { return freqRamp.isSmoothing(); }
    float getAllpassCoefficient() const { return a; }
    float getLowpassCoefficient() const { return G; }
    float getOmega() const { return omega; }
    const juce::dsp::ProcessSpec& getSpec() const { return spec; }

private:
    static SampleType snapToZero (SampleType v)
    {
        return (v >= SampleType (-1.0e-8) && v <= SampleType (1.0e-8)) ? SampleType (0) : v;
    }

    void updateCoefficients (float freq)
    {
        omega = 2.0f * limitFrequency (freq) * juce::MathConstants<float>::pi * samplePeriod;
        const float sinW = juce::dsp::FastMathApproximations::sin (omega);
        const float cosW = juce::dsp::FastMathApproximations::cos (omega);
        // (sin w - 1) / cos w rewritten as -cos w / (1 + sin w): the same allpass coefficient,
        // but without the 0/0 at a quarter of the sample rate, where the rational sine and
        // cosine errors would otherwise decide the sign and size of the result.
        a = -cosW / (1.0f + sinW);
        G = (a + 1.0f) * 0.5f;
    }

    static constexpr float constructionFreq = 1000.0f;

    juce::dsp::ProcessSpec spec { 44100.0, 10, 2 };
    float sampleRate = 44100.0f;
    float samplePeriod = 1.0f / 44100.0f;
    float omega = 0.0f;
    float a = 0.0f;
    float G = 0.0f;
    std::array<std::array<SampleType, 3>, maxChannels> state {};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> freqRamp;
};

// The three-band split: xoverLowMid divides the input at the low/mid point, xoverMidHigh
// divides its high output at the mid/high point, and xoverLowComp gives the low band the
// allpass that the two upper bands get from xoverMidHigh, so the three bands sum to
// AP_mh(AP_lm(x)).
class VuVOZIR2_BandSplitter
{
public:
    VuVOZIR2_BandSplitter() = default;

    // Crossover laws of the two knobs (plain 0..1 to Hz): 50 x 26^x and 1400 x 10^x.
    static float lowMidFrequency (float x) { return std::exp (3.2580967f * x + 3.912023f); }
    static float midHighFrequency (float x) { return std::exp (2.3025856f * x + 7.2442274f); }

    // Allocates the work blocks; message thread (inside the engine's preparation).
    void prepare (const juce::dsp::ProcessSpec& spec);
    // The three filters' recursions start from silence; off the audio thread, never during a block.
    void reset() noexcept;
    // Audio thread, before a block: the filters stand at these frequencies at once.
    void jumpTo (float lowMidFreq, float midHighFreq) noexcept;

    // Fills low, mid and high (channels 0..C-1, n samples) from the main block.
    // Audio thread; n must not exceed the prepared maximum block size.
    void process (const juce::dsp::AudioBlock<float>& mainBlock, juce::AudioBuffer<float>& lowBand,
                  juce::AudioBuffer<float>& midBand, juce::AudioBuffer<float>& highBand, float lowMidFreq,
                  float midHighFreq, int numSamples);

    int getMaxBlockSize() const { return maxBlockSize; }

    XoverFilter<float> xoverLowMid, xoverMidHigh, xoverLowComp;

private:
    int maxBlockSize = 0;
};
