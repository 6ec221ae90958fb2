#include "PluginEditor.h"
#include "plugin/PluginProcessor.h"

// Defined beside the window, so that the processor's side never includes it.
juce::AudioProcessorEditor* Vuvozir2AudioProcessor::createEditor()
{
    // The window's meters and displays are fed at the meter rate from its first frame.
    startTimer (outputMeterTimer, meterPollMs);
    return new Vuvozir2AudioProcessorEditor (*this);
}
