#include "PluginProcessor.h"

#include <cmath>

namespace
{
constexpr float outputTrim = 0.98f;

constexpr float outputClip = 30.0f;

constexpr int latencyCheckInterval = 256;

// Length of the crossfade between the processed and the dry signal when the master bypass moves.
constexpr double bypassFadeSeconds = 0.01;
} // namespace

void Vuvozir2AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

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
