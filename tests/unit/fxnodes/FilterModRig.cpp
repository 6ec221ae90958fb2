/*
 * Implements the fmtest rig and its measurement helpers. NodeRig owns one effect node and prepares
 * it once for two channels. process then cuts a signal of any length into blocks of at most
 * blockSize; for each block it refills the constant modulation channels, copies the audio in,
 * calls processBlock and copies the result back in place. The one-channel process, processSilence
 * and impulseResponse all go through the two-channel process. The free functions analyse the
 * outputs: a direct DFT at one frequency, an FFT magnitude spectrum, a least-squares tone fit, a
 * sine generator, dB conversion, a peak search and a finite and normal check.
 */
#include "FilterModRig.h"

#include <cmath>

namespace fmtest
{
// Delegates to the other constructor with the node the factory builds for fxType.
NodeRig::NodeRig (int fxType, double rate, int size, VuVOZIR2_MainEngine* engine)
    : NodeRig (KwFxNodeFactory::createNode (fxType), rate, size, engine)
{
}

NodeRig::NodeRig (std::unique_ptr<KwFxUnitProcBase> nodeToUse, double rate, int size, VuVOZIR2_MainEngine* engine)
    : sampleRate (rate), blockSize (size), node (std::move (nodeToUse))
{
    // Every slot starts at 0.5. The loop then sets buttons 1 to 4 (slots 4 to 7 through setButton)
    // to 0, so knobs start at mid position and switches start off.
    params.values.fill (0.5f);

    for (int b = 1; b <= 4; ++b)
        setButton (b, 0.0f);

    audio.setSize (2, blockSize);
    // All six modulation channels start at zero. process refills only the channels of active
    // modulation, so the others stay zero.
    mods.setSize (6, blockSize);
    mods.clear();

    node->mainEngine = engine;
    // The block size is given as the maximum block. process never passes more samples than this at
    // once.
    node->prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
}

void NodeRig::modulate (int number, float offset)
{
    // number is 1-based, and only 1 to 4 map onto the four entries of modActive and modOffsets.
    modActive[(size_t) (number - 1)] = true;
    modOffsets[(size_t) (number - 1)] = offset;
}

void NodeRig::clearModulation (int number)
{
    // Only the flag is cleared; the channel keeps its last filled value, but the node sees it as
    // inactive.
    modActive[(size_t) (number - 1)] = false;
}

void NodeRig::process (std::vector<float>& left, std::vector<float>& right)
{
    // An empty right vector means one channel. Otherwise right must be at least as long as left,
    // since it is read and written at the same offsets.
    const bool stereo = ! right.empty();
    const auto total = (int) left.size();

    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be short. For example, 600 samples with blockSize 256 give blocks of
        // 256, 256 and 88.
        const auto n = std::min (blockSize, total - start);

        // Offsets are written again into the first n samples of each active channel on every
        // block. Channels 4 and 5 are never written here.
        for (int k = 0; k < 4; ++k)
            if (modActive[(size_t) k])
                juce::FloatVectorOperations::fill (mods.getWritePointer (k), modOffsets[(size_t) k], n);

        std::copy_n (left.data() + start, n, audio.getWritePointer (0));

        if (stereo)
            std::copy_n (right.data() + start, n, audio.getWritePointer (1));

        juce::dsp::AudioBlock<float> block (audio.getArrayOfWritePointers(), stereo ? 2 : 1, (size_t) n);
        // modBlock spans the whole buffer of blockSize samples, while the count of valid samples
        // reaches processBlock separately as n.
        juce::dsp::AudioBlock<float> modBlock (mods);
        node->processBlock (juce::dsp::ProcessContextReplacing<float> (block), modBlock, params, modActive, n);

        std::copy_n (audio.getReadPointer (0), n, left.data() + start);

        if (stereo)
            std::copy_n (audio.getReadPointer (1), n, right.data() + start);
    }
}

void NodeRig::process (std::vector<float>& left)
{
    std::vector<float> none;
    process (left, none);
}

void NodeRig::processSilence (int numSamples)
{
    std::vector<float> left ((size_t) numSamples, 0.0f), right ((size_t) numSamples, 0.0f);
    process (left, right);
}

std::pair<std::vector<float>, std::vector<float>> NodeRig::impulseResponse (int length)
{
    std::vector<float> left ((size_t) length, 0.0f), right ((size_t) length, 0.0f);
    // Puts a unit impulse at sample 0 on both channels. The node keeps its state from earlier
    // calls, so any settling done before is part of the response.
    left[0] = right[0] = 1.0f;
    process (left, right);
    return { left, right };
}

std::complex<double> responseAt (const std::vector<float>& impulseResponse, double frequency, double sampleRate)
{
    // w is in radians per sample, and the loop sums h[n] e^{-jwn}. For example, 1 kHz at 48 kHz
    // gives w ≈ 0.1309.
    const auto w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    std::complex<double> sum;

    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += (double) impulseResponse[n] * std::polar (1.0, -w * (double) n);

    return sum;
}

std::vector<float> magnitudeSpectrum (const std::vector<float>& impulseResponse, int order)
{
    juce::dsp::FFT fft (order);
    const auto size = (size_t) fft.getSize();
    // The frequency-only transform works in a buffer twice the FFT size. The response is cut or
    // zero-padded to size, and afterwards entries 0 to size/2 hold the magnitudes from DC to half
    // the sample rate, e.g. 32769 bins for order 16.
    std::vector<float> data (2 * size, 0.0f);
    std::copy_n (impulseResponse.begin(), std::min (size, impulseResponse.size()), data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data(), true);
    data.resize (size / 2 + 1);
    return data;
}

std::complex<double> toneIn (const std::vector<float>& x, double frequency, double sampleRate, int from, int to)
{
    // Least-squares fit of a sin (w n) + b cos (w n): exact for any window length.
    const auto w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
    // These are the sums of the 2x2 normal equations for the sin and cos coefficients, solved
    // below by Cramer's rule.
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;

    for (int n = from; n < to; ++n)
    {
        const auto s = std::sin (w * n), c = std::cos (w * n);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        xs += x[(size_t) n] * s;
        xc += x[(size_t) n] * c;
    }

    const auto det = ss * cc - sc * sc;
    // The real part is the sin coefficient a and the imaginary part is the cos coefficient b.
    // Since a sin + b cos = |z| sin (wn + arg z), abs gives the amplitude and arg the phase
    // relative to sin.
    return { (xs * cc - xc * sc) / det, (xc * ss - xs * sc) / det };
}

std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude)
{
    std::vector<float> x ((size_t) numSamples);
    const auto w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;

    for (int n = 0; n < numSamples; ++n)
        x[(size_t) n] = amplitude * (float) std::sin (w * n);

    return x;
}

double toDb (double gain)
{
    // The floor of 1e-12 turns a gain of zero into -240 dB instead of -infinity.
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}

int peakIndex (const std::vector<float>& x, int from, int to)
{
    // The strict > keeps the earliest index on ties. If from >= to, from is returned without being
    // read.
    int best = from;

    for (int n = from; n < to; ++n)
        if (std::abs (x[(size_t) n]) > std::abs (x[(size_t) best]))
            best = n;

    return best;
}

bool allFiniteAndNormal (const std::vector<float>& x)
{
    for (auto v : x)
        if (! std::isfinite (v) || std::fpclassify (v) == FP_SUBNORMAL)
            return false;

    return true;
}
} // namespace fmtest
