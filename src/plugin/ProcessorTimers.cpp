#include "PluginProcessor.h"

#include "KwPresetNameStep.h"

#include "entry/KwQuietMessageLoop.h"

#include <algorithm>
#include <utility>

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

void Vuvozir2AudioProcessor::tickShownDisplays (juce::uint32 nowMs)
{
    const bool shown = std::any_of (levelMeters.begin(), levelMeters.end(),
                                    [] (const auto& meter) { return meter.getAnalysisThread() != nullptr; })
                       || modSigState.isTickHeard();
    if (! shown)
    {
        metersTicking = false;
        return;
    }
    if (metersTicking && ! nextServiceRunTicks && ! KwGraphComp::isTickDue (nowMs, lastMeterTickMs))
        return;

    metersTicking = true;
    lastMeterTickMs = nowMs;
    for (auto& meter : levelMeters)
        if (meter.getAnalysisThread() != nullptr)
            meter.tick();
    // The modulation section's sweep and bars in the same round: each frame one paint.
    modSigState.tick();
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
            syncStoreTree();
            pullDisplayFeeds();
            tickShownDisplays (juce::Time::getMillisecondCounter());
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
            // A type change waiting for audio keeps the instance from resting: its build is seen
            // at most a quiet tick after the audio starts.
            const bool resting = ! buildWaiting && now - audioSeenMs >= (juce::uint32) restAfterMs
                                 && now - preparedMs.load (std::memory_order_relaxed) >= (juce::uint32) restAfterMs;
            const bool windowOpen = getActiveEditor() != nullptr;
            serviceResting.store (resting && ! windowOpen, std::memory_order_relaxed);
            nextServiceRunTicks = windowOpen && ! (buildWaiting && audioRunning);
            startTimer (outputMeterTimer, serviceIntervalMs (windowOpen, buildWaiting, audioRunning, resting, now));
            break;
        }

        case startupWindowTimer:
            stopTimer (startupWindowTimer);
            initialRestore.store (false);
            break;

        case applyQueuedStateTimer:
            stopTimer (applyQueuedStateTimer);
            applyLoad (pendingStateXml.get(), pendingStateTicket, false, pendingPresetFile.value_or (currentPresetPath));
            // The audio thread counts the delay of the fade back in; the timer only ends the
            // load for the window.
            requestPresetFade (fadeInLaterRequest);
            startTimer (fadeInTimer, fadeInDelayMs);
            break;

        case fadeInTimer:
            stopTimer (fadeInTimer);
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

int Vuvozir2AudioProcessor::serviceIntervalMs (bool windowOpen, bool buildWaiting, bool audioRunning, bool resting,
                                               juce::uint32 nowMs) noexcept
{
    if (buildWaiting && audioRunning)
        return unitBuildPollMs;
    if (windowOpen)
        return KwMeterLevel::msUntilNextTick (nowMs);
    const int tick = audioRunning ? idleTickMs : (resting ? restTickMs : quietTickMs);
    return tick - (int) (nowMs % (juce::uint32) tick);
}

namespace
{
juce::String markedAsModified (juce::String name)
{
    return (name.isEmpty() ? juce::String ("Preset") : name) + "*";
}
} // namespace

void Vuvozir2AudioProcessor::markPresetModified()
{
    const auto name = presetNameValue.toString();
    const auto recorded = std::exchange (recordedMarker, {});
    if (name.containsChar ('*'))
        return;
    if (recorded.waiting && recorded.name == name && recorded.path == currentPresetPath)
        presetNameValue = markedAsModified (name);
    else
        setPresetAsEdit (markedAsModified (name), currentPresetPath);
    // A host that saves while the message thread is busy gets these texts, and while the
    // instance rests the next tick is up to a second away.
    publishStateTexts();
}

void Vuvozir2AudioProcessor::setPresetAsEdit (const juce::String& name, const juce::String& path)
{
    if (name != presetNameValue.toString() || path != currentPresetPath)
        undoManager.perform (new KwPresetNameStep (presetNameValue, currentPresetPath, name, path));
}

void Vuvozir2AudioProcessor::storeValuesRecorded()
{
    // Only a marker still to come, for values that went into a step of their own making.
    if (recordedMarker.waiting || undoManager.isPerformingUndoRedo()
        || undoManager.getNumActionsInCurrentTransaction() == 0)
        return;
    if (! isTimerRunning (modifiedMarkerTimer) && ! modifiedMarkerRequested.load())
        return;
    const auto name = presetNameValue.toString();
    if (name.containsChar ('*'))
        return;
    recordedMarker = { true, name, currentPresetPath };
    undoManager.perform (
        new KwPresetNameStep (presetNameValue, currentPresetPath, markedAsModified (name), currentPresetPath, true));
}

void Vuvozir2AudioProcessor::userEditEnding()
{
    if (isTimerRunning (modifiedMarkerTimer) || modifiedMarkerRequested.exchange (false))
    {
        stopTimer (modifiedMarkerTimer);
        markPresetModified();
    }
}

void Vuvozir2AudioProcessor::requestModifiedMarker()
{
    // Host automation may arrive on the audio thread, which must not start timers.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Undo and redo give the name back with the values.
        if (! undoManager.isPerformingUndoRedo())
            startTimer (modifiedMarkerTimer, modifiedMarkerDelayMs);
    }
    else
        modifiedMarkerRequested.store (true);
}

void Vuvozir2AudioProcessor::wakeFromRest()
{
    // A type change made while the instance rests (a preset the host loads with the transport
    // stopped) is taken up by the first block once audio starts, and then waits for this timer
    // to build its node: on the resting tick up to a second of the unit would be silent. The
    // next tick decides whether the instance rests again.
    if (! serviceResting.load (std::memory_order_relaxed) || ! juce::MessageManager::existsAndIsCurrentThread())
        return;
    serviceResting.store (false, std::memory_order_relaxed);
    startTimer (outputMeterTimer, serviceIntervalMs (false, false, false, false, juce::Time::getMillisecondCounter()));
}

void Vuvozir2AudioProcessor::requestPresetFade (int target)
{
    presetFadeRequest.store (target);
}

void Vuvozir2AudioProcessor::queueStateLoad (std::unique_ptr<juce::XmlElement> state, std::optional<juce::String> presetFile)
{
    auto previous = std::exchange (pendingStateXml, std::move (state));
    pendingPresetFile = std::move (presetFile);
    pendingStateTicket = ++loadTickets;
    statePending.store (true);
    // While the host calls no process (none yet, or a transport stopped in a host that then
    // sends no blocks) there is no sound to fade: the load, applied on the timer while no block
    // comes, is taken whole by the next block.
    if (blocksIfAudioAtRest() < 0)
        requestPresetFade (0);
    startTimer (applyQueuedStateTimer, applyQueuedStateDelayMs);
    previous.reset();
}
