#include "PluginEditor.h"
#include "plugin/PluginProcessor.h"

// Defined beside the window, so that the processor's side never includes it.
juce::AudioProcessorEditor* Vuvozir2AudioProcessor::createEditor()
{
    // The window's meters and displays are fed from its first frame on.
    startTimer (outputMeterTimer, firstMeterFeedMs);
    return new Vuvozir2AudioProcessorEditor (*this);
}
