#include "PluginProcessor.h"

#include "entry/KwQuietMessageLoop.h"

juce::AudioProcessor::BusesProperties Vuvozir2AudioProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::mono(), true);
}

Vuvozir2AudioProcessor::Vuvozir2AudioProcessor()
    : juce::AudioProcessor (makeBuses())
{
    fillIdLists();

    for (int band = 0; band < 3; ++band)
        for (int unit = 0; unit < 5; ++unit)
            modDepData[(size_t) (band * 5 + unit)].createParamMap (band, unit);
    modDepData.back().createParamMap (3, 0);

    engine = std::make_unique<VuVOZIR2_MainEngine> (modDepData);
    sweepTrace.setFeed (&engine->getSweepFeed());

    // The audio thread measures the peaks of a feed only while a window's meter analyses them;
    // the service timer ticks the meters right after feeding them.
    for (int i = 0; i < numMeters; ++i)
    {
        auto& feed = i < 2 ? outputPeakFeed : engine->getBandLevelFeed();
        levelMeters[(size_t) i].leaveTicksToOwner();
        levelMeters[(size_t) i].onAnalysisChange = [&feed] (bool analysed) {
            if (analysed)
                feed.addReader();
            else
                feed.removeReader();
        };
    }

    // Every default reaches its owner through parameterChanged before the host sees the plug-in.
    valueTreeState = std::make_unique<juce::AudioProcessorValueTreeState> (*this, &undoManager);
    makeMyParamState();
    observeSwitches (true);
    paramsReady = true;

    readSettingFile();

    publishStateTexts();

    startTimer (startupWindowTimer, startupWindowMs);
    startTimer (outputMeterTimer, serviceIntervalMs (false, false, false, false, juce::Time::getMillisecondCounter()));
    KwQuietMessageLoop::ensureRunningSoon();
}

Vuvozir2AudioProcessor::~Vuvozir2AudioProcessor()
{
    // A host restore still waiting for the message thread must not reach a processor that is
    // being taken apart.
    stateGate.close();
    // The parameters outlive this part of the processor.
    observeSwitches (false);
    for (int id = 0; id < 16; ++id)
        stopTimer (id);
}

bool Vuvozir2AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() && layouts.inputBuses[0].size() > 2)
        return false;
    if (layouts.outputBuses.isEmpty() || layouts.outputBuses[0].size() != 2)
        return false;
    return ! layouts.inputBuses.isEmpty() && layouts.inputBuses[0].size() >= 1;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Vuvozir2AudioProcessor();
}
