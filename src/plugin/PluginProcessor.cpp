#include "PluginProcessor.h"

#include "KwQuietMessageLoop.h"
#include "KwStateChunk.h"
#include "UiStateText.h"
#include "editor/PluginEditor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float outputTrim = 0.98f;
constexpr float outputClip = 30.0f;
constexpr int latencyCheckInterval = 256;
// Length of the crossfade between the processed and the dry signal when the master bypass moves.
constexpr double bypassFadeSeconds = 0.01;

#ifdef JucePlugin_VersionString
const char* const versionText = JucePlugin_VersionString;
#else
const char* const versionText = "1.2.2";
#endif

const char* const bandPrefixes[] = { "low_", "mid_", "high_" };

// The twenty modulation-slot suffixes of one effect unit: depths, then sources.
const char* const modSlotSuffixes[] = { "moddep11", "moddep12", "moddep21", "moddep22", "moddep31", "moddep32",
                                        "moddep41", "moddep42", "moddep51", "moddep52", "modsrc11", "modsrc12",
                                        "modsrc21", "modsrc22", "modsrc31", "modsrc32", "modsrc41", "modsrc42",
                                        "modsrc51", "modsrc52" };

// Host index of the mute and solo switch of band 0 to 2: the second and third row of its strip.
int muteIndex (int band)
{
    return VuVOZIR2_ParamProfile::rowsPerBand * band + 1;
}

int soloIndex (int band)
{
    return VuVOZIR2_ParamProfile::rowsPerBand * band + 2;
}

bool isMuteOrSoloIndex (int paramIndex)
{
    for (int band = 0; band < 3; ++band)
        if (paramIndex == muteIndex (band) || paramIndex == soloIndex (band))
            return true;
    return false;
}

// The strip parameters a lock keeps through a load: input, width, pan and output of a band
// strip, input, pan and output of the master strip.
int lockedStripOf (int paramIndex)
{
    for (int band = 0; band < 3; ++band)
    {
        const int first = VuVOZIR2_ParamProfile::rowsPerBand * band + 4;
        if (paramIndex >= first && paramIndex < first + 4)
            return band;
    }
    const int masterFirst = VuVOZIR2_ParamProfile::masterStripRow + 3;
    if (paramIndex >= masterFirst && paramIndex < masterFirst + 3)
        return 3;
    return -1;
}

// A stored value read back: a text that is not a number counts as 0, and the value is
// brought into float range before narrowing (the parameter's range clamps it further).
float readStoredValue (const juce::String& text)
{
    double value = text.getDoubleValue();
    if (std::isnan (value))
        value = 0.0;
    return (float) juce::jlimit (-(double) FLT_MAX, (double) FLT_MAX, value);
}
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
    fillIdLists();

    for (int band = 0; band < 3; ++band)
        for (int unit = 0; unit < 5; ++unit)
            modDepData[(size_t) (band * 5 + unit)].createParamMap (band, unit);
    modDepData.back().createParamMap (3, 0);

    engine = std::make_unique<VuVOZIR2_MainEngine> (modDepData);
    waveformView.setFeed (&engine->getSweepFeed());

    // The audio thread measures the peaks of a feed only while a window's meter analyses them.
    for (int i = 0; i < numMeters; ++i)
    {
        auto& feed = i < 2 ? outputPeakFeed : engine->getBandLevelFeed();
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
    paramsReady = true;

    readSettingFile();

    publishStateTexts();

    startTimer (startupWindowTimer, startupWindowMs);
    startTimer (outputMeterTimer, serviceIntervalMs (false, false, false, juce::Time::getMillisecondCounter()));
    KwQuietMessageLoop::ensureRunningSoon();
}

Vuvozir2AudioProcessor::~Vuvozir2AudioProcessor()
{
    // A host restore still waiting for the message thread must not reach a processor that is
    // being taken apart.
    stateGate.close();
    for (int id = 0; id < 16; ++id)
        stopTimer (id);
}

void Vuvozir2AudioProcessor::fillIdLists()
{
    for (const auto* band : bandPrefixes)
    {
        muteSoloParamIds.add (juce::String (band) + "bandctrl_mute");
        muteSoloParamIds.add (juce::String (band) + "bandctrl_solo");
    }

    auto addSlot = [this] (const juce::String& id, int record) {
        modSlotParamIds.add (id);
        modSlotRecords.emplace (id, record);
    };
    for (int band = 0; band < 3; ++band)
        for (int unit = 1; unit <= 5; ++unit)
            for (const auto* suffix : modSlotSuffixes)
                addSlot (juce::String (bandPrefixes[band]) + "unit" + juce::String (unit) + "_" + suffix, band * 5 + unit - 1);
    for (const auto* suffix : modSlotSuffixes)
        addSlot (juce::String ("master_fx_") + suffix, numModDepData - 1);
    for (const auto* point : { "xover_lowmid_", "xover_midhigh_" })
        for (const auto* slot : { "modsrc1", "modsrc2", "moddep1", "moddep2" })
            addSlot (juce::String (point) + slot, -1);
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
    // Peaks of the output before this preparation are not shown after it.
    for (int ch = 0; ch < KwPeakFeed::maxChannels; ++ch)
        outputPeakFeed.take (ch);

    const auto& spec = engine->getSpec();
    if (spec.sampleRate != currentSampleRate || (int) spec.maximumBlockSize != maxBlockSize
        || (int) spec.numChannels != mainBusChannels)
        engine->prepareMainEngine ({ currentSampleRate, (juce::uint32) maxBlockSize, (juce::uint32) mainBusChannels });

    // Room for the longest lag the road can have at this rate: the limiter's look-ahead.
    dryDelay.prepare (mainBusChannels, maxBlockSize, engine->getLimiter().getLatencySamples());
    bypassWeights.allocate ((size_t) maxBlockSize, true);
    bypassMix.reset ((int) std::floor (bypassFadeSeconds * sampleRate));
    bypassMix.setCurrentAndTargetValue (masterBypassed.load() ? 1.0f : 0.0f);
    bypassSettleNext = true;

    presetFadeGain.reset ((int) std::floor ((float) sampleRate * 0.1f));
    presetFadeGain.setCurrentAndTargetValue (1.0f);
    presetFadeRequest.store (noFadeRequest);
    latencyCheckCountdown = 0;

    // A new rate moves the limiter's look-ahead: tell the host now, before audio starts.
    engine->latencyChanged.store (false);
    pendingLatency.store (noPendingLatency);
    if (engine->getLatencySamples() != getLatencySamples())
        reportLatency (engine->getLatencySamples());
}

void Vuvozir2AudioProcessor::reportLatency (int latency)
{
    reportedLatency.store (latency);
    setLatencySamples (latency);
}

void Vuvozir2AudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    auto mainIn = getBusBuffer (buffer, true, 0);
    const int delay = reportedLatency.load();
    const int total = buffer.getNumSamples();

    // Every other track is moved by the reported latency, so the bypassed input must be too.
    for (int start = 0; start < total; start += maxBlockSize)
    {
        const int n = juce::jmin (maxBlockSize, total - start);
        juce::dsp::AudioBlock<float> block (mainIn.getArrayOfWritePointers(), (size_t) mainIn.getNumChannels(),
                                            (size_t) start, (size_t) n);
        dryDelay.push (block, n);
        dryDelay.read (block, n, delay, nullptr, 1.0f);
    }

    for (int ch = getMainBusNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, total);
}

void Vuvozir2AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int total = buffer.getNumSamples();

    const int fadeRequest = presetFadeRequest.exchange (noFadeRequest);
    if (fadeRequest != noFadeRequest)
        presetFadeGain.setTargetValue ((float) fadeRequest);

    // A host that sends more than it announced gets its block processed in prepared-size pieces.
    for (int start = 0; start < total; start += maxBlockSize)
        processChunk (buffer, start, juce::jmin (maxBlockSize, total - start));

    blocksProcessed.store (blocksProcessed.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void Vuvozir2AudioProcessor::checkLatency()
{
    if (latencyCheckCountdown-- > 1)
        return;

    latencyCheckCountdown = latencyCheckInterval;
    // Telling the host takes the framework's listener lock: timer 4 does it on the message thread.
    if (engine->latencyChanged.exchange (false))
        pendingLatency.store (engine->getLatencySamples());
}

void Vuvozir2AudioProcessor::reportPendingLatency()
{
    const int latency = pendingLatency.exchange (noPendingLatency);
    if (latency != noPendingLatency && latency != getLatencySamples())
        reportLatency (latency);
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
    dryDelay.push (mainBlock, n);

    engine->processMainEngine (mainBlock, sideBlock, n);

    mixDryOutput (mainBus, startSample, n, bypassed);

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

    if (outputPeakFeed.isRead())
        for (int ch = 0; ch < juce::jmin (outs, KwPeakFeed::maxChannels); ++ch)
            outputPeakFeed.add (ch, mainBus.getMagnitude (ch, startSample, n), n);
}

void Vuvozir2AudioProcessor::mixDryOutput (juce::AudioBuffer<float>& mainBus, int startSample, int n, bool bypassed)
{
    // The first block after a preparation has no output before it to fade from.
    if (bypassSettleNext)
        bypassMix.setCurrentAndTargetValue (bypassed ? 1.0f : 0.0f);
    bypassSettleNext = false;
    bypassMix.setTargetValue (bypassed ? 1.0f : 0.0f);
    const bool fading = bypassMix.isSmoothing();
    if (! bypassed && ! fading)
    {
        for (int ch = 0; ch < mainBus.getNumChannels(); ++ch)
            mainBus.applyGain (ch, startSample, n, outputTrim);
        return;
    }

    // The dry input, as late as the engine's output of this block: by the limiter's look-ahead
    // while it runs, and blended between both lags while the limiter fades in or out.
    const int outs = juce::jmin (mainBus.getNumChannels(), dryBuffer.getNumChannels());
    juce::dsp::AudioBlock<float> dry (dryBuffer.getArrayOfWritePointers(), (size_t) outs, 0, (size_t) n);
    const auto lag = engine->getLastOutputLag();
    dryDelay.read (dry, n, lag.samples, lag.weights, lag.weight);

    if (! fading)
    {
        for (int ch = 0; ch < outs; ++ch)
            mainBus.copyFrom (ch, startSample, dryBuffer, ch, 0, n);
        return;
    }

    for (int i = 0; i < n; ++i)
        bypassWeights[i] = bypassMix.getNextValue();
    for (int ch = 0; ch < outs; ++ch)
    {
        auto* out = mainBus.getWritePointer (ch, startSample);
        const auto* in = dryBuffer.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
            out[i] = out[i] * outputTrim * (1.0f - bypassWeights[i]) + in[i] * bypassWeights[i];
    }
}

void Vuvozir2AudioProcessor::pullDisplayFeeds()
{
    // Band meters 2 to 7 (low, mid, high; left then right) in the order of the engine's feed.
    auto& peaks = engine->getBandLevelFeed();
    for (int i = 0; i < VuVOZIR2_MainEngine::numBandMeters; ++i)
        if (const auto taken = peaks.take (i); taken.numSamples > 0)
            showPeak (2 + i, taken);

    auto& levels = engine->getModLevelFeed();
    if (const auto serial = levels.getSerial(); serial != modLevelSerialSeen)
    {
        modLevelSerialSeen = serial;
        for (int k = ModSigState::numSignals - 1; k >= 0; --k)
            modSigState.values[(size_t) k] = (double) levels.getLevel (k);
    }
}

void Vuvozir2AudioProcessor::pushOutputMeters()
{
    const auto left = outputPeakFeed.take (0);
    auto right = outputPeakFeed.take (1);
    // A one-channel output shows on both master meters.
    if (right.numSamples == 0)
        right = left;
    if (left.numSamples > 0)
        showPeak (0, left);
    if (right.numSamples > 0)
        showPeak (1, right);
}

void Vuvozir2AudioProcessor::showPeak (int meterIndex, const KwPeakFeed::Taken& taken)
{
    // Only a meter that an open window analyses gets the peaks. Without one its queue would
    // fill to the limit and start over, holding 64 KiB per meter for nobody and handing the
    // window that opens later a backlog of peaks long gone. The feed is emptied either way.
    auto& meter = levelMeters[(size_t) meterIndex];
    if (meter.getAnalysisThread() != nullptr)
        meter.copyPeakBlock (taken.peak, taken.numSamples);
}

void Vuvozir2AudioProcessor::timerCallback (int timerId)
{
    switch (timerId)
    {
        case modifiedMarkerTimer:
            stopTimer (modifiedMarkerTimer);
            markPresetModified();
            break;

        case outputMeterTimer:
        {
            KwQuietMessageLoop::ensureRunning();
            reportPendingLatency();
            pushOutputMeters();
            publishStateTexts();
            pullDisplayFeeds();
            if (modifiedMarkerRequested.exchange (false))
                startTimer (modifiedMarkerTimer, modifiedMarkerDelayMs);

            const bool buildWaiting = engine->runDueUnitBuilds();
            const auto now = juce::Time::getMillisecondCounter();
            if (const auto blocks = blocksProcessed.load (std::memory_order_relaxed); blocks != blocksSeen)
            {
                blocksSeen = blocks;
                audioSeenMs = now;
            }
            // A build waits for audio time to pass; with no audio there is nothing to look for.
            const bool audioRunning = now - audioSeenMs < (juce::uint32) audioRunningMs;
            startTimer (outputMeterTimer, serviceIntervalMs (getActiveEditor() != nullptr, buildWaiting, audioRunning, now));
            break;
        }

        case startupWindowTimer:
            stopTimer (startupWindowTimer);
            initialRestore.store (false);
            break;

        case applyQueuedStateTimer:
            stopTimer (applyQueuedStateTimer);
            applyLoad (pendingStateXml.get(), pendingStateTicket, false);
            startTimer (fadeInTimer, fadeInDelayMs);
            break;

        case fadeInTimer:
            stopTimer (fadeInTimer);
            requestPresetFade (1);
            statePending.store (false);
            break;

        case stateLoadEndTimer:
            stopTimer (stateLoadEndTimer);
            stateLoadingValue = 0;
            if (getActiveEditor() != nullptr)
                guiRefreshToggle = guiRefreshToggle.toString().getIntValue() == 1 ? 0 : 1;
            break;

        default:
            break;
    }
}

int Vuvozir2AudioProcessor::serviceIntervalMs (bool windowOpen, bool buildWaiting, bool audioRunning,
                                               juce::uint32 nowMs) noexcept
{
    if (windowOpen)
        return meterPollMs;
    if (buildWaiting && audioRunning)
        return unitBuildPollMs;
    const int tick = audioRunning ? idleTickMs : quietTickMs;
    return tick - (int) (nowMs % (juce::uint32) tick);
}

void Vuvozir2AudioProcessor::markPresetModified()
{
    auto name = presetNameValue.toString();
    if (name.containsChar ('*'))
        return;
    if (name.isEmpty())
        name = "Preset";
    presetNameValue = name + "*";
}

void Vuvozir2AudioProcessor::requestModifiedMarker()
{
    // Host automation may arrive on the audio thread, which must not start timers.
    if (juce::MessageManager::existsAndIsCurrentThread())
        startTimer (modifiedMarkerTimer, modifiedMarkerDelayMs);
    else
        modifiedMarkerRequested.store (true);
}

void Vuvozir2AudioProcessor::requestPresetFade (int target)
{
    presetFadeRequest.store (target);
}

void Vuvozir2AudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    const int muteSoloIndex = muteSoloParamIds.indexOf (parameterID);
    if (muteSoloIndex >= 0)
    {
        handleMuteSoloChange (muteSoloIndex);
    }
    else if (const auto slot = modSlotRecords.find (parameterID); slot != modSlotRecords.end())
    {
        // The crossover slots belong to no record.
        if (slot->second >= 0)
            modDepData[(size_t) slot->second].isContain (parameterID, newValue);
    }
    else if (parameterID == "master_bandctrl_byp")
    {
        masterBypassed.store (newValue > 0.0f);
    }
    else
    {
        engine->parameterChanged (parameterID, newValue);
    }

    if (! stateLoading.load() && paramsReady)
        requestModifiedMarker();
}

// The store calls us while it holds the changed parameter's listener lock, and a write-back
// takes the lock of another switch; two threads each writing back the other's switch would
// deadlock. So one thread at a time applies the rule, and a change that arrives meanwhile
// is left for that thread: it takes the switch's value from the parameter when it gets there.
void Vuvozir2AudioProcessor::handleMuteSoloChange (int switchIndex)
{
    pendingSwitches[(size_t) switchIndex].store (true);

    while (! muteSoloBusy.exchange (true))
    {
        for (int i = 0; i < numMuteSoloSwitches; ++i)
            if (pendingSwitches[(size_t) i].exchange (false))
                applyMuteSoloSwitch (i / 2, i % 2 == 1, isSwitchOn (i));

        for (int band = 0; band < 3; ++band)
            engine->setBandMute (band, bandMuteFlags[(size_t) band].load());

        muteSoloBusy.store (false);

        if (std::none_of (pendingSwitches.begin(), pendingSwitches.end(), [] (const auto& p) { return p.load(); }))
            break;
    }
}

bool Vuvozir2AudioProcessor::isSwitchOn (int switchIndex) const
{
    const int band = switchIndex / 2;
    const int index = switchIndex % 2 == 1 ? soloIndex (band) : muteIndex (band);
    const auto* param = valueTreeState->getParameter (paramIdsByIndex[index]);
    return param != nullptr && param->getValue() > 0.0f;
}

void Vuvozir2AudioProcessor::applyMuteSoloSwitch (int band, bool isSolo, bool on)
{
    auto& mute = bandMuteFlags[(size_t) band];
    auto& solo = bandSoloFlags[(size_t) band];

    if (! isSolo)
    {
        if (mute.load() == on)
            return;
        mute.store (on);
        if (solo.load())
            writeBackSolo (band, false);
        return;
    }

    if (solo.load() == on)
        return;

    for (int other = 0; other < 3; ++other)
        if (other != band && bandSoloFlags[(size_t) other].load())
            writeBackSolo (other, false);

    solo.store (on);

    if (mute.load())
        writeBackMute (band, false);

    for (int other = 0; other < 3; ++other)
        if (other != band)
            writeBackMute (other, on);
}

// A write-back sets the flag first, so the nested parameterChanged finds nothing left to do.
void Vuvozir2AudioProcessor::writeBackMute (int band, bool on)
{
    bandMuteFlags[(size_t) band].store (on);
    setValueToValueTree (muteIndex (band), on ? 1.0f : 0.0f);
}

void Vuvozir2AudioProcessor::writeBackSolo (int band, bool on)
{
    bandSoloFlags[(size_t) band].store (on);
    setValueToValueTree (soloIndex (band), on ? 1.0f : 0.0f);
}

void Vuvozir2AudioProcessor::fxOrderIsChanged (int band, std::array<int, 5> order)
{
    // The band engine runs its units in the order given; anything but a permutation of 0 to 4
    // would have it run a unit twice or one that does not exist.
    if (! kw::uistate::isUnitOrder (order))
        return;

    auto uiState = getUiStateTree();
    if (uiState.isValid())
        uiState.setProperty ("fxOrder" + juce::String (band + 1), kw::uistate::unitOrderText (order), nullptr);

    if (juce::isPositiveAndBelow (band, 3))
        engine->setBandOrder (band, order);
}

void Vuvozir2AudioProcessor::queueStateLoad (std::unique_ptr<juce::XmlElement> state)
{
    auto previous = std::exchange (pendingStateXml, std::move (state));
    pendingStateTicket = ++loadTickets;
    statePending.store (true);
    requestPresetFade (0);
    startTimer (applyQueuedStateTimer, applyQueuedStateDelayMs);
    previous.reset();
}

juce::AudioProcessorEditor* Vuvozir2AudioProcessor::createEditor()
{
    // The window's meters and displays are fed at the meter rate from its first frame.
    startTimer (outputMeterTimer, meterPollMs);
    return new Vuvozir2AudioProcessorEditor (*this, levelMeters[0], levelMeters[1], levelMeters[2], levelMeters[3],
                                             levelMeters[4], levelMeters[5], levelMeters[6], levelMeters[7],
                                             waveformView, modSigState, stateLoadingValue, guiRefreshToggle);
}

void Vuvozir2AudioProcessor::saveStateToXML (juce::XmlElement& xml)
{
    writeStateXml (xml, { readStateTexts(), readParameterValues() });
}

Vuvozir2AudioProcessor::StateTexts Vuvozir2AudioProcessor::readStateTexts() const
{
    StateTexts texts;
    texts.presetName = presetNameValue.toString();
    texts.presetPath = currentPresetPath;

    const auto uiState = getUiStateTree();
    for (size_t i = 0; i < uiStateDefaults.size(); ++i)
        texts.uiTexts[i] = uiState.getProperty (std::get<0> (uiStateDefaults[i])).toString();
    return texts;
}

// The parameters' raw values are atomics: safe to read on any thread.
std::vector<float> Vuvozir2AudioProcessor::readParameterValues() const
{
    std::vector<float> values ((size_t) paramIdsByIndex.size());
    for (int i = 0; i < paramIdsByIndex.size(); ++i)
        if (const auto* raw = valueTreeState->getRawParameterValue (paramIdsByIndex.getReference (i)))
            values[(size_t) i] = raw->load();
    return values;
}

void Vuvozir2AudioProcessor::writeStateXml (juce::XmlElement& xml, const StateSnapshot& snapshot) const
{
    const auto& texts = snapshot.texts;
    xml.setAttribute ("pluginVersion", (double) juce::String (versionText).getFloatValue());
    xml.setAttribute ("presetName", texts.presetName);
    xml.setAttribute ("lastPresetFolder", texts.presetPath);

    for (size_t i = 0; i < uiStateDefaults.size(); ++i)
        xml.setAttribute (std::get<0> (uiStateDefaults[i]), texts.uiTexts[i]);

    for (int i = 0; i < paramIdsByIndex.size() && (size_t) i < snapshot.values.size(); ++i)
        xml.setAttribute (paramIdsByIndex.getReference (i), (double) snapshot.values[(size_t) i]);
}

juce::XmlElement Vuvozir2AudioProcessor::getXmlStateForSaveingPreset()
{
    juce::XmlElement xml (stateTag);
    saveStateToXML (xml);
    return xml;
}

void Vuvozir2AudioProcessor::publishStateTexts()
{
    auto texts = readStateTexts();
    {
        const juce::SpinLock::ScopedLockType lock (publishedLock);
        std::swap (publishedTexts, texts);
    }
}

void Vuvozir2AudioProcessor::loadStateFromXML (juce::XmlElement* xml, bool isHostRestore)
{
    applyLoad (xml, ++loadTickets, isHostRestore);
}

void Vuvozir2AudioProcessor::applyLoad (const juce::XmlElement* xml, juce::uint32 ticket, bool isHostRestore)
{
    if (ticket >= lastAppliedTicket)
    {
        lastAppliedTicket = ticket;

        if (xml != nullptr && xml->hasTagName (stateTag))
        {
            // A host saving meanwhile from its own thread gets the whole state from before the
            // load, not one half applied.
            auto before = std::make_shared<const juce::XmlElement> (getXmlStateForSaveingPreset());
            {
                const juce::SpinLock::ScopedLockType lock (publishedLock);
                std::swap (stateBeforeLoad, before);
            }
            applyState (*xml, isHostRestore);

            // A change made just before the load belonged to the state it replaced: the loaded
            // one is not modified until it is changed itself.
            stopTimer (modifiedMarkerTimer);
            modifiedMarkerRequested.store (false);
        }

        stateLoading.store (false);
        initialRestore.store (false);
        startTimer (stateLoadEndTimer, stateLoadEndDelayMs);
    }

    // A waiting host restore that this load applied or outdated is no answer for saves any more.
    std::shared_ptr<const juce::XmlElement> done, before;
    auto texts = readStateTexts();
    {
        const juce::SpinLock::ScopedLockType lock (publishedLock);
        if (waitingRestore != nullptr && waitingRestoreTicket <= lastAppliedTicket)
            std::swap (done, waitingRestore);
        std::swap (before, stateBeforeLoad);
        std::swap (publishedTexts, texts);
    }
}

void Vuvozir2AudioProcessor::applyState (const juce::XmlElement& xml, bool isHostRestore)
{
    using namespace kw::uistate;

    stateLoadingValue = 1;
    stateLoading.store (true);

    presetNameValue = xml.hasAttribute ("presetName") ? xml.getStringAttribute ("presetName") : juce::String ("Preset");

    // A host's chunk is the host's copy of this instance (a reopened project, an undo, an A/B
    // compare): it comes back whole. Presets and pasted states keep locked strips as they are
    // once the start-up window has closed.
    const bool restoreLocks = isHostRestore || initialRestore.load();
    auto uiState = getUiStateTree();

    for (const auto& [key, initialText] : uiStateDefaults)
    {
        const bool isLockText = key == "lockStates";
        if (isLockText && ! restoreLocks)
            continue;

        auto text = xml.hasAttribute (key) ? xml.getStringAttribute (key) : initialText;

        // Texts of the wrong shape keep what the window already shows; a lock text is
        // reduced to its four flags so nothing beyond the fourth token is kept.
        UnitOrder order;
        if (key.startsWith ("fxOrder") && ! parseUnitOrder (text, order))
            continue;
        if (key.startsWith ("fxHideStates") && ! isHideStatesText (text))
            continue;
        if (isLockText)
            text = lockText (lockFlags (text));

        uiState.setProperty (key, text, nullptr);
    }

    for (int band = 0; band < 3; ++band)
    {
        UnitOrder order;
        if (parseUnitOrder (getFxOrder (band), order))
            fxOrderIsChanged (band, order);
    }

    const auto locks = lockFlags (uiState.getProperty ("lockStates").toString());

    // A state written before a parameter existed (or edited by hand) leaves that parameter at
    // its default rather than at the bottom of its range.
    const auto storedValue = [&] (int index)
    {
        const auto& id = paramIdsByIndex.getReference (index);
        return xml.hasAttribute (id) ? readStoredValue (xml.getStringAttribute (id)) : paramProfile.paramDefaults[index];
    };

    for (int i = 0; i < paramIdsByIndex.size(); ++i)
    {
        const int strip = lockedStripOf (i);
        if (! restoreLocks && strip >= 0 && locks[(size_t) strip])
            continue;
        if (isMuteOrSoloIndex (i))
            continue;
        setValueToValueTree (i, storedValue (i));
    }

    // The switch rule rewrites other bands' mutes whenever a solo moves, so in table order a
    // later band's solo would undo the mutes stored before it (solo high, then unmute mid, came
    // back with mid muted). Solos first, then mutes: every combination the rule lets a user
    // reach comes back as it was saved, and any other is still made consistent by the rule.
    for (int band = 0; band < 3; ++band)
        setValueToValueTree (soloIndex (band), storedValue (soloIndex (band)));
    for (int band = 0; band < 3; ++band)
        setValueToValueTree (muteIndex (band), storedValue (muteIndex (band)));
}

// The host asks on a thread of its own; the state is read on the message thread, where every
// load has been applied whole (see KwMessageThreadGate for why this cannot deadlock). When that
// thread cannot answer in time, or cannot run at all while the host is in this call, the answer
// comes from what it last published: the newest restore still waiting for it, the state as it
// was before a load it is applying, or the texts it last saw with the parameter values as they
// are now.
//
// The message thread only copies the values; the caller's own thread writes the chunk, so a host
// that saves from several threads at once does not keep the message thread writing for it.
void Vuvozir2AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto snapshot = std::make_shared<StateSnapshot>();
    if (stateGate.run ([this, snapshot] { *snapshot = { readStateTexts(), readParameterValues() }; },
                       KwMessageThreadGate::IfGivenUp::drop))
    {
        juce::XmlElement xml (stateTag);
        writeStateXml (xml, *snapshot);
        KwStateChunk::write (xml, destData);
    }
    else
        writeChunkWithoutMessageThread (destData);
}

void Vuvozir2AudioProcessor::writeChunkWithoutMessageThread (juce::MemoryBlock& destData) const
{
    std::shared_ptr<const juce::XmlElement> waiting;
    StateTexts texts;
    {
        const juce::SpinLock::ScopedLockType lock (publishedLock);
        waiting = waitingRestore != nullptr ? waitingRestore : stateBeforeLoad;
        texts = publishedTexts;
    }

    if (waiting != nullptr)
    {
        juce::XmlElement copy (*waiting);
        copy.setTagName (stateTag);
        KwStateChunk::write (copy, destData);
        return;
    }

    juce::XmlElement xml (stateTag);
    writeStateXml (xml, { texts, readParameterValues() });
    KwStateChunk::write (xml, destData);
}

// The host restores on a thread of its own, applied on the message thread at once, in the
// order asked for (see KwMessageThreadGate).
void Vuvozir2AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A chunk that is not a complete state changes nothing, not even the start-up window.
    std::shared_ptr<const juce::XmlElement> state = KwStateChunk::read (data, sizeInBytes);
    if (state == nullptr)
        return;

    // A readable chunk that is not one of our states changes nothing but the start-up window,
    // whichever restores are still waiting.
    if (! state->hasTagName (stateTag))
    {
        initialRestore.store (false);
        return;
    }

    const auto ticket = ++loadTickets;
    std::shared_ptr<const juce::XmlElement> replaced;
    bool jobAlreadyQueued = false;
    {
        // Until the message thread has applied it, a save from another thread answers with it.
        const juce::SpinLock::ScopedLockType lock (publishedLock);
        if (ticket > waitingRestoreTicket)
        {
            replaced = std::exchange (waitingRestore, state);
            waitingRestoreTicket = ticket;
        }
        jobAlreadyQueued = std::exchange (restoreJobQueued, true);
    }

    // A host that restores again and again while the message thread is held up (a stalled GUI
    // thread, a window open under a host that runs our messages only in its idle calls) would
    // otherwise queue one job per call, faster than that thread can take them: one queued job
    // that has not yet looked applies the newest restore, whoever asked for it. A caller that
    // is going to wait for its restore posts its own job, so the call still returns with it
    // applied.
    if (jobAlreadyQueued && stateGate.postsWithoutWaiting())
        return;

    stateGate.run ([this] { applyNewestWaitingRestore(); }, KwMessageThreadGate::IfGivenUp::runLater);
}

// Restores queued while the message thread was held up: the newest brings back the whole
// state, so applying the older ones first would only keep that thread (and with it an open
// window) busy for nothing.
void Vuvozir2AudioProcessor::applyNewestWaitingRestore()
{
    std::shared_ptr<const juce::XmlElement> state;
    juce::uint32 ticket = 0;
    {
        const juce::SpinLock::ScopedLockType lock (publishedLock);
        restoreJobQueued = false;
        if (waitingRestoreTicket <= lastAppliedTicket)
        {
            // Applied already, or outdated by a load that took its ticket later but came first.
            std::swap (state, waitingRestore);
        }
        else
        {
            state = waitingRestore;
            ticket = waitingRestoreTicket;
        }
    }
    if (ticket != 0)
        applyLoad (state.get(), ticket, true);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Vuvozir2AudioProcessor();
}
