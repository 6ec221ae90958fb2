#include "ProcessorTestSupport.h"

// The engine's display feeds reach the processor's displays through the meter timer: band
// peaks to band meters 2 to 7, modulation levels to ModSigState.
TEST_F (ProcessorTest, MeterTimerCarriesBandPeaksAndModulationLevelsToTheDisplays)
{
    constexpr int blockSize = 512;
    const AnalysedMeters analysed (*processor);
    processor->prepareToPlay (44100.0, blockSize);
    set (*processor, "macro2", 0.6f);

    juce::AudioBuffer<float> buffer (3, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        // 1 kHz: the mid band carries it.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f
                                                          * (float) (block * blockSize + i) / 44100.0f));
        processor->processBlock (buffer, midi);
    }
    processor->timerCallback (Vuvozir2AudioProcessor::outputMeterTimer);

    std::array<float, 6> levels {};
    for (int i = 0; i < 6; ++i)
    {
        auto& meter = processor->getMeter (2 + i);
        meter.useTimeSlice();
        levels[(size_t) i] = meter.getLevel();
    }
    EXPECT_GT (levels[2], 0.3f);
    EXPECT_GT (levels[3], 0.3f);
    EXPECT_LT (levels[0], levels[2]) << "the low band carries less of 1 kHz than the mid band";
    EXPECT_NEAR ((double) processor->getModSigState().values[7].getValue(), 0.6, 1e-3);
}

// The processor feeds only meters that a window analyses, so every meter must be analysed while
// the window is open and none once it has closed.
TEST_F (ProcessorTest, TheOpenWindowAnalysesEveryLevelMeter)
{
    processor->prepareToPlay (44100.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor->createEditorIfNeeded() };
    for (int i = 0; i < Vuvozir2AudioProcessor::numMeters; ++i)
        EXPECT_NE (processor->getMeter (i).getAnalysisThread(), nullptr) << "meter " << i;
    editor.reset();
    for (int i = 0; i < Vuvozir2AudioProcessor::numMeters; ++i)
        EXPECT_EQ (processor->getMeter (i).getAnalysisThread(), nullptr) << "meter " << i;
}

// The audio thread measures band peaks only while something reads them: from the moment the
// window's meters are analysed until they are let go, and not at all without a window.
TEST_F (ProcessorTest, BandPeaksAreMeasuredExactlyWhileTheWindowAnalysesTheMeters)
{
    processor->prepareToPlay (44100.0, 512);
    auto& feed = processor->getEngine().getBandLevelFeed();
    EXPECT_FALSE (feed.isRead());
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor { processor->createEditorIfNeeded() };
        EXPECT_TRUE (feed.isRead());
    }
    EXPECT_FALSE (feed.isRead());
    {
        const AnalysedMeters analysed (*processor);
        EXPECT_TRUE (feed.isRead());
    }
    EXPECT_FALSE (feed.isRead());
}
