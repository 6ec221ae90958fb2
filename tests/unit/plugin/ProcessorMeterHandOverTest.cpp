#include "ProcessorTestSupport.h"

#include <optional>

// The output meters get the output's peaks through a lock-free feed that timer 4 empties: every
// block the audio thread plays reaches them, however small the blocks and however late the timer.
class ProcessorMeterHandOver : public ProcessorTest
{
protected:
    static constexpr int blockSize = 256; // one peak window of the meter

    void SetUp() override
    {
        processor->prepareToPlay (44100.0, blockSize);
        // With the master bypass on, the output is the input.
        set (*processor, "master_bandctrl_byp", 1.0f);
        analysed.emplace (*processor);
    }

    void runBlockOf (float value, int numSamples = blockSize)
    {
        juce::AudioBuffer<float> buffer (3, numSamples);
        juce::MidiBuffer midi;
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);
        processor->processBlock (buffer, midi);
    }

    // What the left output meter shows after timer 4 has run once.
    float meterAfterTimer()
    {
        processor->timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
        auto& meter = processor->getMeter (0);
        meter.process();
        return meter.getLevel();
    }

    std::optional<AnalysedMeters> analysed;
};

TEST_F (ProcessorMeterHandOver, EveryBlockBetweenTwoTimerRunsReachesTheMeters)
{
    // Small blocks, many to one timer run: the loudest of them shows, wherever it falls.
    for (float value : { 0.1f, 0.75f, 0.2f, 0.3f })
        runBlockOf (value, 64);
    EXPECT_FLOAT_EQ (meterAfterTimer(), 0.75f);
    processor->getMeter (1).process();
    EXPECT_FLOAT_EQ (processor->getMeter (1).getLevel(), 0.75f);
}

TEST_F (ProcessorMeterHandOver, APreparationDropsPeaksTheTimerHasNotTaken)
{
    runBlockOf (0.75f);
    processor->prepareToPlay (48000.0, blockSize);
    runBlockOf (0.25f);
    EXPECT_FLOAT_EQ (meterAfterTimer(), 0.25f);
}

TEST_F (ProcessorMeterHandOver, PeaksPlayedWhileNoWindowAnalysesTheMetersAreNotKeptForOne)
{
    analysed.reset();
    for (int block = 0; block < 10; ++block)
    {
        runBlockOf (0.75f);
        processor->timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);
    }
    analysed.emplace (*processor);
    runBlockOf (0.25f);
    EXPECT_FLOAT_EQ (meterAfterTimer(), 0.25f);
}
