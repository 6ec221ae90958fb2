/*
 * Checks the three-band equaliser in several ways: its frequency and gain laws, its match to the
 * audio EQ cookbook shelf and bell computed in double precision, its switch fade, its coefficient
 * glide, silence, and extreme settings. EqRig ties an equaliser to a Values record, and the tests
 * drive it only through that record: positions 0 to 5 hold each band's frequency and gain, and
 * position 6 holds the on switch. Settings are usually written before prepare, and run then cuts
 * the buffer into host-sized blocks. Responses come from running an impulse through the equaliser
 * and reading it at single frequencies with magnitudeDb, then comparing the result with cookbookDb
 * at the law's frequency.
 */
#include <gtest/gtest.h>

#include "engine/Kw3BandEQ.h"

#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

struct EqRig
{
    Kw3BandEQ::Values values;
    // values is declared before eq, so it already exists when eq is built with a reference to it;
    // the tests then change settings through values alone.
    Kw3BandEQ eq { values };
    int blockSize = 512;

    void prepare (double sampleRate, int maxBlock, int channels)
    {
        blockSize = maxBlock;
        eq.prepare ({ sampleRate, (juce::uint32) maxBlock, (juce::uint32) channels });
    }

    void setBand (int band, float freqValue, float gainValue)
    {
        // The band index times two is the frequency position and the next position is the gain, so
        // positions 2 and 3 belong to the mid band, as the record test shows.
        values.set (band * 2, freqValue);
        values.set (band * 2 + 1, gainValue);
    }

    // Runs the buffer through the equaliser in blocks of blockSize, as a host would.
    void run (juce::AudioBuffer<float>& buffer, int from = 0, int to = -1)
    {
        if (to < 0)
            to = buffer.getNumSamples();

        for (int start = from; start < to; start += blockSize)
        {
            const int n = juce::jmin (blockSize, to - start);
            // Each block is a view into the buffer starting at start, so the equaliser works in
            // place and its filter state carries from one block to the next; the last block may be
            // shorter than blockSize.
            juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(),
                                                (size_t) start, (size_t) n);
            eq.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    }
};

juce::AudioBuffer<float> noise (int channels, int length, float amplitude, int seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

juce::AudioBuffer<float> sine (int channels, int length, double hz, double sampleRate, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (2.0 * pi * hz * i / sampleRate));
    return buffer;
}

double magnitudeDb (const float* h, int length, double hz, double sampleRate)
{
    std::complex<double> sum;
    const double w = 2.0 * pi * hz / sampleRate;
    for (int n = 0; n < length; ++n)
        sum += (double) h[n] * std::polar (1.0, -w * n);
    return 20.0 * std::log10 (std::abs (sum));
}

// The audio EQ cookbook shelf and peak, evaluated in double precision as the reference.
double cookbookDb (int band, double f0, double dB, double hz, double sampleRate)
{
    // As in the cookbook, A is 10^(dB/40), the square root of the linear gain, and w0 is the
    // centre or corner frequency in radians per sample.
    const double A = std::pow (10.0, dB / 40.0);
    const double w0 = 2.0 * pi * f0 / sampleRate;
    const double c = std::cos (w0), s = std::sin (w0);
    double b[3], a[3];

    if (band == Kw3BandEQ::midBand)
    {
        // A bell with Q 0.73, since the cookbook sets alpha to sin w0 / (2 Q).
        const double alpha = s / (2.0 * 0.73);
        b[0] = 1 + alpha * A; b[1] = -2 * c; b[2] = 1 - alpha * A;
        a[0] = 1 + alpha / A; a[1] = -2 * c; a[2] = 1 - alpha / A;
    }
    else
    {
        // Shelves with Q 0.71, where beta is the cookbook's 2 sqrt(A) alpha. sign is +1 for the
        // low shelf and -1 for the high shelf, which flips the cos terms between the two.
        const double beta = std::sqrt (A) * s / 0.71;
        const double sign = band == Kw3BandEQ::lowBand ? 1.0 : -1.0;
        b[0] = A * ((A + 1) - sign * (A - 1) * c + beta);
        b[1] = sign * 2 * A * ((A - 1) - sign * (A + 1) * c);
        b[2] = A * ((A + 1) - sign * (A - 1) * c - beta);
        a[0] = (A + 1) + sign * (A - 1) * c + beta;
        a[1] = -sign * 2 * ((A - 1) + sign * (A + 1) * c);
        a[2] = (A + 1) + sign * (A - 1) * c - beta;
    }

    // Evaluates H(z) on the unit circle, with z1 standing for z^-1; the magnitude of the quotient
    // gives the dB value.
    const auto z1 = std::polar (1.0, -2.0 * pi * hz / sampleRate);
    const auto num = b[0] + b[1] * z1 + b[2] * z1 * z1;
    const auto den = a[0] + a[1] * z1 + a[2] * z1 * z1;
    return 20.0 * std::log10 (std::abs (num / den));
}

double lawFrequency (int band, double x, double sampleRate)
{
    const double ranges[3][2] = { { 25.0, 500.0 },
                                  { 220.0, 5500.0 },
                                  { 1500.0, std::min (0.499 * sampleRate, 20000.0) } };
    // The frequency runs geometrically from the bottom of the range to the top. For the low band
    // at x = 0.5 that gives 25 times the square root of 20, 111.80 Hz.
    return ranges[band][0] * std::pow (ranges[band][1] / ranges[band][0], x);
}

std::vector<float> coefficientsOf (const Kw3BandEQ& eq, int band)
{
    // Copies the band's coefficient array, five values in JUCE's normalised order b0, b1, b2, a1,
    // a2, so that snapshots taken at different times can be compared exactly.
    const auto& c = eq.getBandCoefficients (band).coefficients;
    return { c.begin(), c.end() };
}

// Subnormals inside a block are the processor's business (it runs with flush-to-zero); the
// equaliser's part is that its states are snapped between blocks, which the silence test checks.
void expectFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "channel " << ch << " sample " << i;
}

// Single-precision coefficients resolve a biquad's response near DC only to about
// FLT_EPSILON / w0^2 in relative terms, which matters for the lowest shelf at high rates.
double responseTolerance (double f0, double sampleRate)
{
    const double w0 = 2.0 * pi * f0 / sampleRate;
    // At 96000 Hz the 25 Hz low shelf has w0 near 0.0016, so the second term is about 0.45 dB and
    // the tolerance about 0.47 dB; at 44100 Hz the same shelf gets about 0.11 dB.
    return 0.02 + 10.0 * FLT_EPSILON / (w0 * w0);
}
} // namespace

TEST (Kw3BandEQ, GainLawMapsPlainValuesToDecibels)
{
    // The rows imply a 32 dB span across the knob: 0.25 gives -8 dB, and 0.5 must give exact
    // unity.
    const struct { float value, dB; } rows[] = { { 0.0f, -16.0f }, { 0.25f, -8.0f }, { 0.5f, 0.0f },
                                                 { 0.75f, 8.0f }, { 1.0f, 16.0f } };
    for (const auto& row : rows)
        EXPECT_NEAR (20.0 * std::log10 (Kw3BandEQ::gainFactor (row.value)), row.dB, 1.0e-4) << row.value;

    EXPECT_EQ (Kw3BandEQ::gainFactor (0.5f), 1.0f);
}

TEST (Kw3BandEQ, FrequencyLawCoversEachBandRange)
{
    // At 32000 Hz the high range ends at 15968 Hz, so 0.5 gives 1500 times the square root of
    // 15968 / 1500, which is 4894.08 Hz; the allowed error is ten parts per million.
    const struct { double sampleRate; int band; float value; double hz; } rows[] = {
        { 44100.0, Kw3BandEQ::lowBand, 0.0f, 25.0 },      { 44100.0, Kw3BandEQ::lowBand, 1.0f, 500.0 },
        { 44100.0, Kw3BandEQ::lowBand, 0.5f, 111.8034 },  { 44100.0, Kw3BandEQ::midBand, 0.0f, 220.0 },
        { 44100.0, Kw3BandEQ::midBand, 1.0f, 5500.0 },    { 44100.0, Kw3BandEQ::highBand, 0.0f, 1500.0 },
        { 44100.0, Kw3BandEQ::highBand, 1.0f, 20000.0 },  { 48000.0, Kw3BandEQ::highBand, 1.0f, 20000.0 },
        { 96000.0, Kw3BandEQ::highBand, 1.0f, 20000.0 },  { 32000.0, Kw3BandEQ::highBand, 1.0f, 15968.0 },
        { 32000.0, Kw3BandEQ::highBand, 0.5f, 4894.0794 },
    };

    for (const auto& row : rows)
    {
        EqRig rig;
        rig.prepare (row.sampleRate, 64, 2);
        EXPECT_NEAR (rig.eq.bandFrequency (row.band, row.value), row.hz, row.hz * 1.0e-5)
            << "band " << row.band << " value " << row.value << " at " << row.sampleRate;
    }
}

TEST (Kw3BandEQ, ShelfAndBellResponsesFollowTheirLaws)
{
    const struct { int band; float freqValue, gainValue; } settings[] = {
        { Kw3BandEQ::lowBand, 0.0f, 1.0f },   { Kw3BandEQ::lowBand, 1.0f, 0.0f },  { Kw3BandEQ::lowBand, 0.5f, 0.75f },
        { Kw3BandEQ::midBand, 0.0f, 0.0f },   { Kw3BandEQ::midBand, 1.0f, 1.0f },  { Kw3BandEQ::midBand, 0.5f, 0.25f },
        { Kw3BandEQ::highBand, 0.0f, 1.0f },  { Kw3BandEQ::highBand, 1.0f, 0.0f }, { Kw3BandEQ::highBand, 0.6f, 0.8f },
    };
    const double probeHz[] = { 20, 40, 80, 150, 300, 600, 1000, 2000, 3500, 6000, 10000, 14000, 19000 };

    for (const double sampleRate : { 44100.0, 96000.0 })
        for (const auto& s : settings)
        {
            SCOPED_TRACE (testing::Message() << "band " << s.band << " freq " << s.freqValue << " gain " << s.gainValue
                                             << " at " << sampleRate);
            EqRig rig;
            rig.setBand (s.band, s.freqValue, s.gainValue);
            // The switch is set before prepare, and the response is then compared with the
            // cookbook from the very first sample, with nothing allowed for a fade.
            rig.values.set (6, 1.0f);
            // A mono main bus: one filter per band.
            rig.prepare (sampleRate, 512, 1);

            // The response length is 2^16 samples at 44100 Hz and 2^17 at 96000 Hz, about 1.4 to
            // 1.5 s, so the long tails of the low settings fall inside the measured response.
            const int length = sampleRate > 50000.0 ? 1 << 17 : 1 << 16;
            juce::AudioBuffer<float> h (1, length);
            h.clear();
            h.setSample (0, 0, 1.0f);
            rig.run (h);

            const double f0 = lawFrequency (s.band, s.freqValue, sampleRate);
            // Uses the same law as gainFactor: 32 times the knob value, minus 16 dB.
            const double dB = 32.0 * s.gainValue - 16.0;
            const auto* response = h.getReadPointer (0);

            // At its own frequency a shelf gives half its gain in dB, a bell all of it.
            const double atF0 = s.band == Kw3BandEQ::midBand ? dB : dB / 2.0;
            const double tolerance = responseTolerance (f0, sampleRate);
            EXPECT_NEAR (magnitudeDb (response, length, f0, sampleRate), atF0, tolerance);

            // Thirteen fixed frequencies from 20 Hz to 19 kHz check the whole curve against the
            // double-precision reference, not only f0.
            for (const double hz : probeHz)
                EXPECT_NEAR (magnitudeDb (response, length, hz, sampleRate),
                             cookbookDb (s.band, f0, dB, hz, sampleRate), tolerance)
                    << hz << " Hz";
        }
}

TEST (Kw3BandEQ, ZeroDecibelGainsPassTheSignal)
{
    for (const float freqValue : { 0.0f, 0.37f, 1.0f })
    {
        EqRig rig;
        for (int band = 0; band < Kw3BandEQ::numBands; ++band)
            rig.setBand (band, freqValue, 0.5f);
        rig.values.set (6, 1.0f);
        rig.prepare (48000.0, 256, 2);

        const auto input = noise (2, 8192, 0.9f);
        auto output = input;
        rig.run (output);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i), 1.0e-6) << ch << " " << i;
    }
}

TEST (Kw3BandEQ, SwitchedOffPassesTheSignalBitExact)
{
    EqRig rig;
    for (int band = 0; band < Kw3BandEQ::numBands; ++band)
        rig.setBand (band, 0.3f, 1.0f);
    // The switch is never set while every band has full boost, so bit-exact output shows that none
    // of the boost reaches the signal.
    rig.prepare (44100.0, 300, 2);

    const auto input = noise (2, 10000, 1.0f);
    auto output = input;
    rig.run (output);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << ch << " " << i;
}

// A switch fades between the filtered and the dry signal: no gap, no jump, and once the
// switch-off fade is over the dry signal comes back bit for bit.
TEST (Kw3BandEQ, SwitchCrossfadesBetweenFilteredAndDry)
{
    const double sampleRate = 44100.0;
    const int blockSize = 128;
    const int length = 44100;
    const int switchOnAt = 5 * blockSize;
    // The switch turns on at sample 640 and off at 15360, long after the 2205-sample on fade (50
    // ms at 44100 Hz) has finished.
    const int switchOffAt = 120 * blockSize;

    EqRig rig;
    rig.setBand (Kw3BandEQ::lowBand, 1.0f, 1.0f);
    rig.setBand (Kw3BandEQ::midBand, 0.2f, 0.7f);
    rig.prepare (sampleRate, blockSize, 2);
    const int fade = rig.eq.getSwitchFadeSamples();
    ASSERT_EQ (fade, 2205);

    const auto input = sine (2, length, 440.0, sampleRate, 0.5f);

    // The same settings switched on for good, for the level of the filtered signal.
    EqRig steady;
    steady.setBand (Kw3BandEQ::lowBand, 1.0f, 1.0f);
    steady.setBand (Kw3BandEQ::midBand, 0.2f, 0.7f);
    steady.values.set (6, 1.0f);
    steady.prepare (sampleRate, blockSize, 2);
    auto wet = input;
    steady.run (wet);

    auto output = input;
    rig.run (output, 0, switchOnAt);
    rig.values.set (6, 1.0f);
    rig.run (output, switchOnAt, switchOffAt);
    rig.values.set (6, 0.0f);
    rig.run (output, switchOffAt, length);

    auto largestStep = [] (const juce::AudioBuffer<float>& b, int from, int to)
    {
        float step = 0.0f;
        for (int i = from + 1; i < to; ++i)
            step = juce::jmax (step, std::abs (b.getSample (0, i) - b.getSample (0, i - 1)));
        return step;
    };
    auto peak = [] (const juce::AudioBuffer<float>& b, int from, int to)
    {
        return b.getMagnitude (0, from, to - from);
    };

    const int settled = 4410;
    // The wet reference skips its first 4410 samples (100 ms) so that its own start-up does not
    // set the limit. The output's largest step may exceed the larger of the dry and wet steps by
    // 10 percent.
    const float stepLimit = 1.1f * juce::jmax (largestStep (input, 0, length), largestStep (wet, settled, length));
    EXPECT_LE (largestStep (output, 1, length), stepLimit);

    const float dryLevel = peak (input, 0, length);
    const float wetLevel = peak (wet, settled, length);
    // If the settings barely changed the level, the window checks below could not tell a gap from
    // a normal signal.
    ASSERT_GT (std::abs (wetLevel - dryLevel), 0.5f * dryLevel) << "the settings must change the level clearly";
    const int window = 441; // 10 ms, several periods
    // Each 441-sample window must keep 90 percent of the quieter of the two levels, so a fade that
    // dipped through silence would fail.
    for (int start = 0; start + window <= length; start += window)
        EXPECT_GE (peak (output, start, start + window), 0.9f * juce::jmin (dryLevel, wetLevel))
            << "window at " << start;

    // The fade to dry ends on its last ramp step; from there on the dry signal passes untouched.
    for (int ch = 0; ch < 2; ++ch)
    {
        // Halfway through the off fade, at sample 16462, the output still differs from dry; from
        // 17564, the fade's last sample, it must equal dry exactly.
        EXPECT_NE (output.getSample (ch, switchOffAt + fade / 2), input.getSample (ch, switchOffAt + fade / 2));
        for (int i = switchOffAt + fade - 1; i < length; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << ch << " " << i;
    }
    // Once the off fade has ended, the equaliser reports itself inactive.
    EXPECT_FALSE (rig.eq.isActive());
}

TEST (Kw3BandEQ, GlidesOneStepPerBlock)
{
    // The glide step count depends on the rate alone (17 at 44100 Hz, 19 at 48000 Hz, 38 at 96000
    // Hz) and is the same for 16- and 480-sample blocks.
    const struct { double sampleRate; int steps; } rates[] = { { 44100.0, 17 }, { 48000.0, 19 }, { 96000.0, 38 } };

    for (const auto& rate : rates)
        for (const int blockSize : { 16, 480 })
        {
            SCOPED_TRACE (testing::Message() << rate.sampleRate << " Hz, blocks of " << blockSize);
            EqRig rig;
            rig.values.set (6, 1.0f);
            rig.prepare (rate.sampleRate, blockSize, 2);
            ASSERT_EQ (rig.eq.getGlideSteps(), rate.steps);

            EqRig target;
            target.setBand (Kw3BandEQ::midBand, 0.5f, 1.0f);
            target.prepare (rate.sampleRate, blockSize, 2);
            // A second equaliser prepared directly at the new mid setting gives the exact end
            // point the glide must reach.
            const auto targetCoefficients = coefficientsOf (target.eq, Kw3BandEQ::midBand);

            const auto lowBefore = coefficientsOf (rig.eq, Kw3BandEQ::lowBand);
            const auto highBefore = coefficientsOf (rig.eq, Kw3BandEQ::highBand);

            // Position 3, the mid gain, goes to full boost only after prepare, so the change has
            // to glide.
            rig.values.set (3, 1.0f);
            juce::AudioBuffer<float> silence (2, blockSize);
            auto previous = coefficientsOf (rig.eq, Kw3BandEQ::midBand);

            for (int block = 1; block <= rate.steps + 3; ++block)
            {
                silence.clear();
                rig.run (silence);
                const auto now = coefficientsOf (rig.eq, Kw3BandEQ::midBand);

                // Every block up to the step count moves the coefficients, and the last of those
                // blocks lands exactly on the target; later blocks leave them unchanged.
                if (block <= rate.steps)
                    EXPECT_NE (now, previous) << "block " << block;
                else
                    EXPECT_EQ (now, previous) << "block " << block;

                if (block < rate.steps)
                    EXPECT_NE (now, targetCoefficients) << "block " << block;
                else
                    EXPECT_EQ (now, targetCoefficients) << "block " << block;

                previous = now;
            }

            // The low and high bands were not touched, so they must not have moved.
            EXPECT_EQ (coefficientsOf (rig.eq, Kw3BandEQ::lowBand), lowBefore);
            EXPECT_EQ (coefficientsOf (rig.eq, Kw3BandEQ::highBand), highBefore);
        }
}

TEST (Kw3BandEQ, CoefficientsAreValidFromConstructionAndAfterEveryPrepare)
{
    // Right after construction, before any prepare, each band already holds five coefficients.
    EqRig rig;
    for (int band = 0; band < Kw3BandEQ::numBands; ++band)
    {
        const auto c = coefficientsOf (rig.eq, band);
        ASSERT_EQ (c.size(), 5u);
        // Flat: numerator and denominator agree (b0 = 1, b1 = a1, b2 = a2).
        EXPECT_EQ (c[0], 1.0f);
        EXPECT_EQ (c[1], c[3]);
        EXPECT_EQ (c[2], c[4]);
    }

    rig.setBand (Kw3BandEQ::lowBand, 0.2f, 1.0f);
    rig.setBand (Kw3BandEQ::midBand, 0.7f, 0.1f);
    rig.setBand (Kw3BandEQ::highBand, 0.9f, 0.9f);
    rig.values.set (6, 1.0f);

    // The first filtered block after each preparation already has the settings at that rate.
    for (const double sampleRate : { 44100.0, 96000.0, 32000.0 })
    {
        SCOPED_TRACE (sampleRate);
        // The same rig is prepared again at each rate, and its coefficients must equal those of a
        // fresh rig prepared once at that rate. Prepare therefore recomputes them rather than
        // gliding from the previous rate's values.
        rig.prepare (sampleRate, 256, 2);

        EqRig fresh;
        fresh.setBand (Kw3BandEQ::lowBand, 0.2f, 1.0f);
        fresh.setBand (Kw3BandEQ::midBand, 0.7f, 0.1f);
        fresh.setBand (Kw3BandEQ::highBand, 0.9f, 0.9f);
        // fresh is never switched on, yet its coefficients follow the settings, so they are
        // computed whatever the switch says.
        fresh.prepare (sampleRate, 256, 2);
        for (int band = 0; band < Kw3BandEQ::numBands; ++band)
            EXPECT_EQ (coefficientsOf (rig.eq, band), coefficientsOf (fresh.eq, band)) << "band " << band;

        const int length = 1 << 15;
        juce::AudioBuffer<float> h (2, length);
        h.clear();
        h.setSample (0, 0, 1.0f);
        h.setSample (1, 0, 1.0f);
        rig.run (h);
        expectFinite (h);
        // 30 Hz sits on the low shelf's plateau; the other two bands add their small share there.
        const double lowF0 = lawFrequency (Kw3BandEQ::lowBand, 0.2, sampleRate);
        const double midF0 = lawFrequency (Kw3BandEQ::midBand, 0.7, sampleRate);
        const double highF0 = lawFrequency (Kw3BandEQ::highBand, 0.9, sampleRate);
        // The bands run in series, so their dB responses add; each term uses its own law frequency
        // and gain.
        const double expected = cookbookDb (Kw3BandEQ::lowBand, lowF0, 16.0, 30.0, sampleRate)
                                + cookbookDb (Kw3BandEQ::midBand, midF0, 32.0 * 0.1 - 16.0, 30.0, sampleRate)
                                + cookbookDb (Kw3BandEQ::highBand, highF0, 32.0 * 0.9 - 16.0, 30.0, sampleRate);
        // The tolerance comes from the low shelf's frequency, the lowest of the three and so the
        // one with the largest allowed error.
        EXPECT_NEAR (magnitudeDb (h.getReadPointer (0), length, 30.0, sampleRate), expected,
                     responseTolerance (lowF0, sampleRate));
        // Both channels of a stereo bus see the same filters.
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (h.getSample (0, i), h.getSample (1, i)) << i;
    }
}

TEST (Kw3BandEQ, SilenceInGivesSilenceOut)
{
    EqRig rig;
    for (int band = 0; band < Kw3BandEQ::numBands; ++band)
        rig.setBand (band, 0.0f, 1.0f);
    rig.values.set (6, 1.0f);
    rig.prepare (96000.0, 512, 2);

    juce::AudioBuffer<float> silence (2, 96000);
    silence.clear();
    rig.run (silence);
    // One second of silence at 96000 Hz, with every band at full boost and its lowest frequency,
    // must stay exactly zero.
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);

    // After a loud passage the decaying states are snapped to zero, so silence returns exactly.
    auto loud = noise (2, 9600, 1.0f);
    // After 0.1 s of full-scale noise, 2 s of silence follow; only the last 512 samples must be
    // zero, which leaves the tail time to decay first.
    rig.run (loud);
    juce::AudioBuffer<float> tail (2, 2 * 96000);
    tail.clear();
    rig.run (tail);
    expectFinite (tail);
    EXPECT_EQ (tail.getMagnitude (tail.getNumSamples() - 512, 512), 0.0f);
}

TEST (Kw3BandEQ, ExtremeSettingsStayFinite)
{
    const float extremes[] = { 0.0f, 1.0f };
    const float outOfRange[] = { -1.0f, 2.0f, 100.0f, std::numeric_limits<float>::quiet_NaN() };

    for (const double sampleRate : { 8000.0, 44100.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        EqRig rig;
        rig.values.set (6, 1.0f);
        rig.prepare (sampleRate, 64, 2);

        // Every corner of the six knobs, reached by gliding from the previous one.
        for (int corner = 0; corner < 64; ++corner)
        {
            for (int field = 0; field < 6; ++field)
                rig.values.set (field, extremes[(corner >> field) & 1]);
            auto buffer = noise (2, 2048, 1.0f, corner + 1);
            rig.run (buffer);
            expectFinite (buffer);
        }

        for (const float value : outOfRange)
        {
            for (int field = 0; field < 6; ++field)
                rig.values.set (field, value);
            auto buffer = noise (2, 2048, 1.0f);
            rig.run (buffer);
            expectFinite (buffer);
        }
    }
}

TEST (Kw3BandEQ, ValueRecordStoresFieldsByPosition)
{
    Kw3BandEQ::Values values;
    const float stored[] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f };
    for (int position = 0; position < 6; ++position)
        values.set (position, stored[position]);

    EXPECT_EQ (values.lowFreq.load(), 0.1f);
    EXPECT_EQ (values.lowGain.load(), 0.2f);
    EXPECT_EQ (values.midFreq.load(), 0.3f);
    EXPECT_EQ (values.midGain.load(), 0.4f);
    EXPECT_EQ (values.highFreq.load(), 0.6f);
    EXPECT_EQ (values.highGain.load(), 0.7f);

    // 0.5 turns the switch on and 0.0 turns it off.
    values.set (6, 0.5f);
    EXPECT_TRUE (values.on.load());
    values.set (6, 0.0f);
    EXPECT_FALSE (values.on.load());
}

// The switch fade runs per sample, so how the host cuts the blocks (even past the announced
// maximum) must not change the output.
TEST (Kw3BandEQ, SwitchFadeIsIndependentOfBlockSize)
{
    const auto input = noise (2, 6000, 0.8f);
    juce::AudioBuffer<float> outputs[2];
    const int blockSizes[] = { 50, 1000 };

    for (int k = 0; k < 2; ++k)
    {
        EqRig rig;
        rig.setBand (Kw3BandEQ::lowBand, 0.4f, 0.9f);
        rig.setBand (Kw3BandEQ::highBand, 0.4f, 0.1f);
        rig.prepare (44100.0, 64, 2);
        // The rig is prepared for at most 64 samples and then run in blocks of 50 or 1000. The
        // switch turns on at sample 1000, so its 2205-sample fade crosses block boundaries
        // differently in each run.
        rig.blockSize = blockSizes[k];
        outputs[k] = input;
        rig.run (outputs[k], 0, 1000);
        rig.values.set (6, 1.0f);
        rig.run (outputs[k], 1000, 6000);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (outputs[0].getSample (ch, i), outputs[1].getSample (ch, i)) << ch << " " << i;
    // The sample at 5000 shows the filters are acting after the fade; without this check, equal
    // outputs could mean both runs had simply passed the signal dry.
    EXPECT_NE (outputs[0].getSample (0, 5000), input.getSample (0, 5000));
}
