#pragma once

#include "ScopedHome.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

// The processor's level meters attached to an analysis thread, as an open window's meter units
// attach them, for tests that read the meters without a window. The thread is never started:
// the tests run the analysis themselves.
class AnalysedMeters
{
public:
    explicit AnalysedMeters (Vuvozir2AudioProcessor& p) : processor (p)
    {
        for (int i = 0; i < Vuvozir2AudioProcessor::numMeters; ++i)
            processor.getMeter (i).attachToThread (thread);
    }

    ~AnalysedMeters()
    {
        for (int i = 0; i < Vuvozir2AudioProcessor::numMeters; ++i)
            processor.getMeter (i).detachFromThread (thread);
    }

private:
    Vuvozir2AudioProcessor& processor;
    juce::TimeSliceThread thread { "Test meter analysis" };
};

// A processor built with HOME pointed at an empty temporary folder, and the few look-ups the
// processor tests share.
class ProcessorTest : public ::testing::Test
{
protected:
    ScopedHome home;
    std::unique_ptr<Vuvozir2AudioProcessor> processor = std::make_unique<Vuvozir2AudioProcessor>();

    static int indexOf (Vuvozir2AudioProcessor& p, const juce::String& id)
    {
        const int index = p.paramIdsByIndex.indexOf (id);
        jassert (index >= 0);
        return index;
    }

    static float plain (Vuvozir2AudioProcessor& p, const juce::String& id)
    {
        return p.getValueTreeState()->getRawParameterValue (id)->load();
    }

    static float plain (Vuvozir2AudioProcessor& p, int index)
    {
        return plain (p, p.paramIdsByIndex[index]);
    }

    static void set (Vuvozir2AudioProcessor& p, const juce::String& id, float plainValue)
    {
        p.setValueToValueTree (indexOf (p, id), plainValue);
    }

    // Every parameter at a legal value drawn from its range.
    static void setRandomValues (Vuvozir2AudioProcessor& p, juce::int64 seed)
    {
        juce::Random random (seed);
        for (int i = 0; i < p.paramIdsByIndex.size(); ++i)
        {
            const auto& range = p.paramProfile.paramRanges.getReference (i);
            p.setValueToValueTree (i, range.snapToLegalValue (range.start + random.nextFloat() * (range.end - range.start)));
        }
    }

    static juce::MemoryBlock chunkOf (Vuvozir2AudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    static void restore (Vuvozir2AudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    static juce::String uiText (Vuvozir2AudioProcessor& p, const juce::String& key)
    {
        return p.getUiStateTree().getProperty (key).toString();
    }

    static void setUiText (Vuvozir2AudioProcessor& p, const juce::String& key, const juce::String& text)
    {
        p.getUiStateTree().setProperty (key, text, nullptr);
    }

    // Closes the start-up window as its timer would.
    static void closeStartupWindow (Vuvozir2AudioProcessor& p)
    {
        p.timerCallback (Vuvozir2AudioProcessor::startupWindowTimer);
    }
};
