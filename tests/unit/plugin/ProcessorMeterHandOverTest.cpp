#include "ProcessorTestSupport.h"

// The output meters get their blocks through one copy that the audio thread fills and timer 4
// pushes. Once handed over, the copy is the timer's until it has pushed it: the audio thread
// leaves it alone meanwhile, so the two threads never work on it at the same time.
class ProcessorMeterHandOver : public ProcessorTest
{
protected:
    static constexpr int blockSize = 256; // one peak window of the meter

    void SetUp() override
    {
        processor->prepareToPlay (44100.0, blockSize);
        // With the master bypass on, the output is the input.
        set (*processor, "master_bandctrl_byp", 1.0f);
    }

    void runBlockOf (float value)
    {
        juce::AudioBuffer<float> buffer (3, blockSize);
        juce::MidiBuffer midi;
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, blockSize);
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
};

TEST_F (ProcessorMeterHandOver, AHandedOverBlockIsPushedBeforeTheNextIsCopied)
{
    runBlockOf (0.25f);
    runBlockOf (0.75f); // the copy still waits for the timer, so this block is not copied
    EXPECT_FLOAT_EQ (meterAfterTimer(), 0.25f);

    runBlockOf (0.5f);
    EXPECT_FLOAT_EQ (meterAfterTimer(), 0.5f);
}

TEST_F (ProcessorMeterHandOver, APreparationDropsACopyTheTimerHasNotTaken)
{
    runBlockOf (0.75f);
    processor->prepareToPlay (48000.0, blockSize);
    runBlockOf (0.25f);
    EXPECT_FLOAT_EQ (meterAfterTimer(), 0.25f);
}
