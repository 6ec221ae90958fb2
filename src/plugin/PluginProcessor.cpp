#include "PluginProcessor.h"

#include "editor/PluginEditor.h"

namespace
{
constexpr float outputTrim = 0.98f;
constexpr float outputClip = 30.0f;
constexpr int latencyCheckInterval = 256;
constexpr int meterPollMs = 5;
} // namespace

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
    for (int band = 0; band < 3; ++band)
        for (int unit = 0; unit < 5; ++unit)
            modDepData[(size_t) (band * 5 + unit)].createParamMap (band, unit);
    modDepData.back().createParamMap (3, 0);

    engine = std::make_unique<VuVOZIR2_MainEngine> (
        modDepData,
        VuVOZIR2_MainEngine::BandMeters { &levelMeters[2], &levelMeters[3], &levelMeters[4], &levelMeters[5],
                                          &levelMeters[6], &levelMeters[7] },
        &waveformView, &modSigState);

    valueTreeState = std::make_unique<juce::AudioProcessorValueTreeState> (*this, &undoManager);
    makeMyParamState();
    paramsReady = true;

    startTimer (startupWindowTimer, 2000);
    startTimer (outputMeterTimer, meterPollMs);
}

Vuvozir2AudioProcessor::~Vuvozir2AudioProcessor()
{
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

void Vuvozir2AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (sampleRate == currentSampleRate && maximumExpectedSamplesPerBlock <= maxBlockSize)
        return;

    currentSampleRate = sampleRate;
    mainBusChannels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
    maxBlockSize = juce::jmax (maxBlockSize, maximumExpectedSamplesPerBlock);

    dryBuffer.setSize (mainBusChannels, maxBlockSize);
    dryBuffer.clear();
    meterCopyBuffer.setSize (mainBusChannels, maxBlockSize);
    meterCopyBuffer.clear();

    const auto& spec = engine->getSpec();
    if (spec.sampleRate != currentSampleRate || (int) spec.maximumBlockSize != maxBlockSize
        || (int) spec.numChannels != mainBusChannels)
        engine->prepareMainEngine ({ currentSampleRate, (juce::uint32) maxBlockSize, (juce::uint32) mainBusChannels });

    presetFadeGain.reset ((int) std::floor ((float) sampleRate * 0.1f));
    presetFadeGain.setCurrentAndTargetValue (1.0f);
    latencyCheckCountdown = 0;
}

void Vuvozir2AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int total = buffer.getNumSamples();

    // A host that sends more than it announced gets its block processed in prepared-size pieces.
    for (int start = 0; start < total; start += maxBlockSize)
        processChunk (buffer, start, juce::jmin (maxBlockSize, total - start));
}

void Vuvozir2AudioProcessor::checkLatency()
{
    if (latencyCheckCountdown-- > 1)
        return;

    latencyCheckCountdown = latencyCheckInterval;
    if (engine->latencyChanged.exchange (false))
    {
        const int latency = engine->getLatencySamples();
        if (latency != getLatencySamples())
            setLatencySamples (latency);
    }
}

void Vuvozir2AudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int startSample, int n)
{
    checkLatency();

    auto mainBus = getBusBuffer (buffer, false, 0);
    const int outs = juce::jmin (mainBus.getNumChannels(), dryBuffer.getNumChannels());
    juce::AudioBuffer<float> sideBus;
    if (getBusCount (true) > 1 && getChannelCountOfBus (true, 1) > 0)
        sideBus = getBusBuffer (buffer, true, 1);

    juce::dsp::AudioBlock<float> mainBlock (mainBus.getArrayOfWritePointers(), (size_t) mainBus.getNumChannels(),
                                            (size_t) startSample, (size_t) n);
    juce::dsp::AudioBlock<float> sideBlock (sideBus.getArrayOfWritePointers(), (size_t) sideBus.getNumChannels(),
                                            sideBus.getNumChannels() > 0 ? (size_t) startSample : 0,
                                            sideBus.getNumChannels() > 0 ? (size_t) n : 0);

    if (! playHeadPassed)
    {
        playHeadPassed = true;
        engine->setPlayHead (getPlayHead());
    }

    const bool bypassed = masterBypassed.load();
    if (bypassed && n > 0)
        for (int ch = 0; ch < outs; ++ch)
            dryBuffer.copyFrom (ch, 0, mainBus, ch, startSample, n);

    engine->processMainEngine (mainBlock, sideBlock, n);

    if (bypassed)
    {
        for (int ch = 0; ch < outs; ++ch)
            mainBus.copyFrom (ch, startSample, dryBuffer, ch, 0, n);
    }
    else
    {
        for (int ch = 0; ch < mainBus.getNumChannels(); ++ch)
            mainBus.applyGain (ch, startSample, n, outputTrim);
    }

    if (presetFadeGain.isSmoothing())
    {
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            const float gain = presetFadeGain.getNextValue();
            for (size_t ch = 0; ch < mainBlock.getNumChannels(); ++ch)
                mainBlock.getChannelPointer (ch)[i] *= gain;
        }
    }
    else if (presetFadeGain.getTargetValue() != 1.0f)
    {
        mainBlock.multiplyBy (presetFadeGain.getTargetValue());
        if (presetFadeGain.getTargetValue() < 0.0001f)
            presetFadeGain.setTargetValue (1.0f);
    }

    for (int ch = 0; ch < outs; ++ch)
        juce::FloatVectorOperations::clip (mainBus.getWritePointer (ch, startSample), mainBus.getReadPointer (ch, startSample),
                                           -outputClip, outputClip, n);

    if (! meterCopyBusy.load())
    {
        meterCopyNumSamples = n;
        for (int ch = 0; ch < outs; ++ch)
            meterCopyBuffer.copyFrom (ch, 0, mainBus, ch, startSample, n);
        meterCopyReady.store (true);
    }
}

void Vuvozir2AudioProcessor::pushOutputMeters()
{
    if (! meterCopyReady.exchange (false))
        return;

    meterCopyBusy.store (true);
    for (int ch = 0; ch < juce::jmin (2, meterCopyBuffer.getNumChannels()); ++ch)
        levelMeters[(size_t) ch].copySamples (meterCopyBuffer.getReadPointer (ch), meterCopyNumSamples);
    meterCopyBusy.store (false);
}

void Vuvozir2AudioProcessor::timerCallback (int timerId)
{
    switch (timerId)
    {
        case outputMeterTimer:
            pushOutputMeters();
            break;
        case startupWindowTimer:
            stopTimer (startupWindowTimer);
            initialRestore.store (false);
            break;
        default:
            break;
    }
}

void Vuvozir2AudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == "master_bandctrl_byp")
    {
        masterBypassed.store (newValue >= 0.5f);
        return;
    }
    engine->parameterChanged (parameterID, newValue);
}

juce::AudioProcessorEditor* Vuvozir2AudioProcessor::createEditor()
{
    return new Vuvozir2AudioProcessorEditor (*this, levelMeters[0], levelMeters[1], levelMeters[2], levelMeters[3],
                                             levelMeters[4], levelMeters[5], levelMeters[6], levelMeters[7],
                                             waveformView, modSigState, stateLoadingValue, guiRefreshToggle);
}

void Vuvozir2AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = valueTreeState->copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void Vuvozir2AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml != nullptr && xml->hasTagName (valueTreeState->state.getType()))
        valueTreeState->replaceState (juce::ValueTree::fromXml (*xml));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Vuvozir2AudioProcessor();
}
