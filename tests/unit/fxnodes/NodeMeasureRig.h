/*
 * Drives one effect node through a NodeRig that owns the node, an io buffer reused for every
 * block, a six-channel modulation buffer and the knob and switch values, and hands them to the
 * node together in processBlock. Construction prepares the node once. The setters change params
 * and modActive between runs, and run cuts a whole signal into blocks of at most blockSize. Free
 * functions build test signals and measure output: level, peak, onset, denormals, tone amplitude,
 * dominant frequency and spectral centroid.
 */
#pragma once

#include "dsp/KwFxUnitProcBase.h"
#include "fxnodes/KwFxNodeFactory.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>
#include <vector>

// Drives one effect node the way its unit does: prepared once, then fed block by block with
// its knobs, switches and modulation.
namespace nodemeasure
{
using Signal = std::vector<float>;

struct Stereo
{
    Signal left, right;
};

class NodeRig
{
public:
    NodeRig (int fxType, double sampleRate, int maxBlockSize = 512, int numChannels = 2)
        : NodeRig (KwFxNodeFactory::createNode (fxType), sampleRate, maxBlockSize, numChannels)
    {
    }

    NodeRig (std::unique_ptr<KwFxUnitProcBase> nodeToUse, double sampleRate, int maxBlockSize = 512,
             int numChannels = 2)
        : node (std::move (nodeToUse)),
          io (numChannels, maxBlockSize),
          mod (6, maxBlockSize),
          blockSize (maxBlockSize)
    {
        // A fresh AudioBuffer's contents are undefined, so this makes every channel that
        // setModulation never touches hold zeros.
        mod.clear();
        node->prepare ({ sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) numChannels });
    }

    // The node must really be a NodeType: the cast is dereferenced unchecked.
    template <typename NodeType>
    NodeType& as() { return *dynamic_cast<NodeType*> (node.get()); }

    void setKnobs (float k1, float k2, float k3, float k4)
    {
        params.values[0] = k1;
        params.values[1] = k2;
        params.values[2] = k3;
        params.values[3] = k4;
    }

    // Knobs are numbered from 1 into values[0..3]. Buttons map to values[3 + number], so button 1
    // lands at index 4, right after knob 4.
    void setKnob (int number, float value) { params.values[(size_t) (number - 1)] = value; }
    void setButton (int number, float value) { params.values[(size_t) (3 + number)] = value; }

    // Modulates a knob by a constant offset in every following block (nullopt-like: off).
    void setModulation (int knob, bool active, float offset = 0.0f)
    {
        // The knob is 1-based here too, and mod has six channels. The whole channel is filled, so
        // the offset holds for every sample of each later block until set again.
        modActive[(size_t) (knob - 1)] = active;
        juce::FloatVectorOperations::fill (mod.getWritePointer (knob - 1), offset, mod.getNumSamples());
    }

    // Runs the signal through the node in blocks; one-channel rigs use `left` only.
    Stereo run (const Stereo& in)
    {
        // total comes from left only, so in a two-channel rig right must be at least as long as
        // left.
        Stereo out { Signal (in.left.size()), Signal (in.right.size()) };
        const auto total = (int) in.left.size();

        for (int start = 0; start < total; start += blockSize)
        {
            // The last block may be short: 1200 samples at blockSize 512 run as 512, 512 and 176.
            const auto n = juce::jmin (blockSize, total - start);

            // Channel 0 reads left and every other channel reads right.
            for (int ch = 0; ch < io.getNumChannels(); ++ch)
            {
                const auto& src = ch == 0 ? in.left : in.right;
                juce::FloatVectorOperations::copy (io.getWritePointer (ch), src.data() + start, n);
            }

            processBlock (n);

            for (int ch = 0; ch < io.getNumChannels(); ++ch)
            {
                auto& dst = ch == 0 ? out.left : out.right;
                juce::FloatVectorOperations::copy (dst.data() + start, io.getReadPointer (ch), n);
            }
        }

        return out;
    }

    Stereo run (const Signal& both) { return run (Stereo { both, both }); }

    // Silence for the given number of samples.
    void settle (int numSamples) { run (Signal ((size_t) numSamples, 0.0f)); }

    // Silent blocks until every block-rate ramp has arrived: the longest node ramp lasts
    // 0.002 s, counted in blocks, which is 384 blocks at 192 kHz.
    void settleRamps() { settle (400 * blockSize); }

    void processBlock (int n)
    {
        // The node sees only the first n samples of io, while the modulation block is passed whole
        // together with n.
        juce::dsp::AudioBlock<float> block (io);
        auto sub = block.getSubBlock (0, (size_t) n);
        juce::dsp::ProcessContextReplacing<float> context (sub);
        juce::dsp::AudioBlock<float> modBlock (mod);
        node->processBlock (context, modBlock, params, modActive, n);
    }

    std::unique_ptr<KwFxUnitProcBase> node;
    juce::AudioBuffer<float> io;
    juce::AudioBuffer<float> mod;
    ParamData params;
    ModActiveFlags modActive {};
    // Both the prepared maximum and the length run splits signals into.
    int blockSize;
};

inline Signal sine (double freq, double sampleRate, int numSamples, float amplitude = 1.0f, double phase = 0.0)
{
    Signal s ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * freq * i / sampleRate + phase);
    return s;
}

inline Signal constant (int numSamples, float value) { return Signal ((size_t) numSamples, value); }

inline Signal noise (int numSamples, float amplitude, juce::int64 seed = 1)
{
    // A fixed seed makes equal calls return identical noise in [-amplitude, amplitude).
    juce::Random random (seed);
    Signal s ((size_t) numSamples);
    for (auto& x : s)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return s;
}

inline Signal concat (Signal a, const Signal& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

inline Signal slice (const Signal& s, int start, int length)
{
    // There is no bounds check: start + length must not exceed the size.
    return Signal (s.begin() + start, s.begin() + start + length);
}

inline double rms (const Signal& s, int start = 0, int length = -1)
{
    if (length < 0)
        length = (int) s.size() - start;
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) s[(size_t) i] * s[(size_t) i];
    // jmax keeps an empty range at 0 instead of dividing by zero.
    return std::sqrt (sum / juce::jmax (1, length));
}

inline float peak (const Signal& s, int start = 0, int length = -1)
{
    if (length < 0)
        length = (int) s.size() - start;
    float p = 0.0f;
    for (int i = start; i < start + length; ++i)
        p = juce::jmax (p, std::abs (s[(size_t) i]));
    return p;
}

inline int firstNonZero (const Signal& s)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] != 0.0f)
            return (int) i;
    // Returns -1 for an empty or all-zero signal.
    return -1;
}

inline bool allFiniteAndNormal (const Signal& s)
{
    for (auto x : s)
        if (! std::isfinite (x) || (x != 0.0f && std::fpclassify (x) == FP_SUBNORMAL))
            return false;
    return true;
}

// Amplitude of the component at `freq` (Hann-windowed single-bin DFT, corrected for the
// window's coherent gain).
inline double toneAmplitude (const Signal& s, double freq, double sampleRate, int start = 0, int length = -1)
{
    if (length < 0)
        length = (int) s.size() - start;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const auto w = juce::MathConstants<double>::twoPi * freq / sampleRate;

    for (int i = 0; i < length; ++i)
    {
        // The window spans length points, so length must be at least 2.
        const auto hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        const auto x = hann * s[(size_t) (start + i)];
        re += x * std::cos (w * i);
        im -= x * std::sin (w * i);
        windowSum += hann;
    }

    // A Hann window sums to about length/2, so 2·|X|/windowSum returns A for a tone of amplitude A
    // at freq.
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

// Frequency of the strongest component between lo and hi: the peak bin of a zero-padded
// FFT, refined by golden-section search of the windowed DFT magnitude.
inline double dominantFrequency (const Signal& s, double sampleRate, double lo, double hi, int start = 0, int length = -1)
{
    if (length < 0)
        length = (int) s.size() - start;

    // Smallest power of two at least twice length, giving at least twofold zero padding: 1000
    // samples give 2048, order 11.
    int order = 1;
    while ((1 << order) < 2 * length)
        ++order;

    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) (2 * size), 0.0f);

    for (int i = 0; i < length; ++i)
    {
        const auto hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        data[(size_t) i] = (float) (hann * s[(size_t) (start + i)]);
    }

    fft.performFrequencyOnlyForwardTransform (data.data());

    const auto binWidth = sampleRate / size;
    // Searches bins from ceil(lo/binWidth) to floor(hi/binWidth), below Nyquist: 48000/2048 is
    // about 23.44 Hz, so lo 100 starts at bin 5.
    auto bestBin = (int) std::ceil (lo / binWidth);

    for (auto bin = bestBin; bin <= (int) (hi / binWidth) && bin < size / 2; ++bin)
        if (data[(size_t) bin] > data[(size_t) bestBin])
            bestBin = bin;

    // Brackets one bin either side of the peak. Thirty golden-section steps shrink the bracket by
    // 0.618^30, about 5e-7, at a cost of two windowed DFTs per step.
    auto a = (bestBin - 1) * binWidth, b = (bestBin + 1) * binWidth;
    const auto golden = 0.5 * (std::sqrt (5.0) - 1.0);

    for (int it = 0; it < 30; ++it)
    {
        const auto c = b - golden * (b - a), d = a + golden * (b - a);
        // Keeps the side with the larger amplitude, so the peak must be the only maximum inside
        // the bracket.
        if (toneAmplitude (s, c, sampleRate, start, length) > toneAmplitude (s, d, sampleRate, start, length))
            b = d;
        else
            a = c;
    }

    return 0.5 * (a + b);
}

// Power-weighted mean frequency of the components between lo and hi (zero-padded FFT).
inline double spectralCentroid (const Signal& s, double sampleRate, double lo, double hi, int start = 0, int length = -1)
{
    if (length < 0)
        length = (int) s.size() - start;

    int order = 1;
    while ((1 << order) < 2 * length)
        ++order;

    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) (2 * size), 0.0f);

    for (int i = 0; i < length; ++i)
    {
        const auto hann = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
        data[(size_t) i] = (float) (hann * s[(size_t) (start + i)]);
    }

    fft.performFrequencyOnlyForwardTransform (data.data());

    const auto binWidth = sampleRate / size;
    double sum = 0.0, weighted = 0.0;

    // Each bin's power is weighted by its own frequency, bin × binWidth.
    for (auto bin = (int) std::ceil (lo / binWidth); bin <= (int) (hi / binWidth) && bin < size / 2; ++bin)
    {
        const auto power = (double) data[(size_t) bin] * data[(size_t) bin];
        sum += power;
        weighted += power * bin * binWidth;
    }

    // Returns 0 when the range holds no power.
    return sum > 0.0 ? weighted / sum : 0.0;
}

// There is no floor here, so a gain of zero gives -infinity.
inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

const std::vector<double> sampleRates { 44100.0, 48000.0, 192000.0 };
} // namespace nodemeasure
