#include "PluginProcessor.h"

#include <cmath>

namespace
{
constexpr float outputTrim = 0.98f;

constexpr float outputClip = 30.0f;

constexpr int latencyCheckInterval = 256;

// Length of the crossfade between the processed and the dry signal when the master bypass moves.
constexpr double bypassFadeSeconds = 0.01;

void applyOutputTrim (juce::dsp::AudioBlock<float>& block, int firstChannel, int n)
{
    for (int ch = firstChannel; ch < (int) block.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) ch), outputTrim, n);
}

// The trim and the clip in one pass, each sample worked out as the two passes did: the product,
// then the framework's clip to the bit, NaN included, whose whole groups of four take the vector
// min and max ((a < b) ? a : b, (a > b) ? a : b) and whose last samples its scalar jmax (jmin ()).
void trimAndClip (float* x, int n) noexcept
{
    const int groups = n & ~3;
    int i = 0;

#if JUCE_USE_SSE_INTRINSICS
    const auto trim = _mm_set1_ps (outputTrim), high = _mm_set1_ps (outputClip), low = _mm_set1_ps (-outputClip);
    for (; i < groups; i += 4)
        _mm_storeu_ps (x + i, _mm_max_ps (_mm_min_ps (_mm_mul_ps (_mm_loadu_ps (x + i), trim), high), low));
#else
    for (; i < groups; ++i)
    {
        const float y = x[i] * outputTrim;
        const float below = y < outputClip ? y : outputClip;
        x[i] = below > -outputClip ? below : -outputClip;
    }
#endif

    for (; i < n; ++i)
        x[i] = juce::jmax (juce::jmin (x[i] * outputTrim, outputClip), -outputClip);
}
} // namespace

void Vuvozir2AudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    preparedMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

    // Switched on again after playing: what the engine holds no longer joins on to the signal,
    // so it starts clean and the output fades in.
    if (switchFade.switchOn (sampleRate, juce::jmax (maxBlockSize, maximumExpectedSamplesPerBlock)))
    {
        engine->startClean();
        dryDelay.clear();
        // Nothing joins on to what was heard before: a glide from there would be heard alone.
        jumpAtNextBlock = true;
    }

    // Type changes are built on it from now on, whatever thread the host stalls.
    engine->startNodeBuilder();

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
    bypassMix.prepare ((int) std::floor (bypassFadeSeconds * sampleRate), maxBlockSize);
    bypassMix.jumpTo (masterBypassed.load());
    bypassSettleNext = true;

    presetFadeGain.reset ((int) std::floor ((float) sampleRate * (float) presetFadeSeconds));
    presetFadeGain.setCurrentAndTargetValue (1.0f);
    presetFadeRequest.store (noFadeRequest);
    fadeInCountdown = 0;
    fadeInDelaySamples = (int) std::floor (sampleRate * fadeInDelayMs / 1000.0);
    latencyCheckCountdown = 0;

    // A new rate moves the limiter's look-ahead: tell the host now, before audio starts.
    engine->latencyChanged.store (false);
    pendingLatency.store (noPendingLatency);
    if (engine->getLatencySamples() != getLatencySamples())
        reportLatency (engine->getLatencySamples());
}

void Vuvozir2AudioProcessor::reportLatency (int latency)
{
    setLatencySamples (latency);
}

void Vuvozir2AudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The whole road runs on under the host's bypass; its output crossfades to the dry input.
    hostBypassBlock = true;
    processBlock (buffer, midi);
    hostBypassBlock = false;
}

void Vuvozir2AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int total = buffer.getNumSamples();

    // The render's pace, from the clock (no system call): see KwRenderPace.
    const auto startNs = KwRenderPace::now();
    const auto previousStartNs = lastBlockStartNs.load (std::memory_order_relaxed);
    const auto previousAudioNs = lastBlockAudioNs.load (std::memory_order_relaxed);
    const auto rate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;
    const auto pace = renderPace.noteBlockStart (startNs, previousAudioNs,
                                                 (std::int64_t) ((double) maxBlockSize * 1.0e9 / rate),
                                                 engine->takeBuildWaitNs());
    lastBlockAudioNs.store ((std::int64_t) ((double) total * 1.0e9 / rate), std::memory_order_relaxed);
    lastBlockStartNs.store (startNs, std::memory_order_relaxed);
    engine->setRenderingOffline (isNonRealtime());
    engine->setBlockPace (pace);

    const int fadeRequest = presetFadeRequest.exchange (noFadeRequest);
    if (fadeRequest == fadeInLaterRequest)
        fadeInCountdown = fadeInDelaySamples;
    else if (fadeRequest != noFadeRequest)
    {
        fadeInCountdown = 0;
        presetFadeGain.setTargetValue ((float) fadeRequest);
    }

    // A load that nothing heard joins on to is applied whole: nothing fades or glides from the
    // state before it.
    bool afresh = false;
    if (appliedLoad.load (std::memory_order_relaxed) >= 0)
    {
        const auto load = appliedLoad.exchange (-1);
        afresh = takesLoadWhole (load, startNs - previousStartNs - previousAudioNs - appliedLoadNs.load());
    }
    // After a rest nothing heard comes before this block: a switch-on that started the road clean
    // starts it as an instance restored before any audio, at full level. Its fade from silence
    // would only take the start of what the host records next.
    if (startNs - previousStartNs > runningNs (previousAudioNs) && switchFade.skipFadeIn())
        afresh = true;
    if (jumpAtNextBlock || afresh)
    {
        jumpAtNextBlock = false;
        engine->jumpToSettings (afresh);
    }
    if (afresh)
    {
        fadeInCountdown = 0;
        presetFadeGain.setCurrentAndTargetValue (1.0f);
        dryDelay.clear();
    }

    // A host that sends more than it announced gets its block processed in prepared-size pieces.
    for (int start = 0; start < total; start += maxBlockSize)
        processChunk (buffer, start, juce::jmin (maxBlockSize, total - start));

    // The fade back in after a queued load starts with the first block after its delay has
    // passed in audio, not on the message thread's clock: a render faster than real time hears
    // the same fades.
    if (fadeInCountdown > 0)
    {
        fadeInCountdown -= total;
        if (fadeInCountdown <= 0)
        {
            fadeInCountdown = 0;
            presetFadeGain.setTargetValue (1.0f);
        }
    }

    blocksProcessed.store (blocksProcessed.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

std::int64_t Vuvozir2AudioProcessor::blocksIfAudioAtRest() const noexcept
{
    const auto blocks = (std::int64_t) blocksProcessed.load();
    if (blocks == 0)
        return 0;

    const auto since = KwRenderPace::now() - lastBlockStartNs.load (std::memory_order_relaxed);
    return since > runningNs (lastBlockAudioNs.load (std::memory_order_relaxed)) ? blocks : -1;
}

std::int64_t Vuvozir2AudioProcessor::runningNs (std::int64_t blockAudioNs) noexcept
{
    return juce::jmax ((std::int64_t) audioRunningMs * 1000000, 4 * blockAudioNs);
}

bool Vuvozir2AudioProcessor::takesLoadWhole (std::int64_t load, std::int64_t gapNs)
{
    // A block that ran while the load was applied heard part of it.
    if (load / 2 != (std::int64_t) blocksProcessed.load (std::memory_order_relaxed))
        return false;
    // Made while no block came; or followed, after the pulses of a host whose transport is
    // stopped, by a block that the fade would not have reached in time, or one the host does not
    // play: the fade would run in blocks nobody hears and still be running when playback starts.
    if ((load & 1) != 0 || (double) gapNs > presetFadeSeconds * 1.0e9)
        return true;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            return ! position->getIsPlaying();
    return false;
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

    // The buses' channels straight from the host's buffer: bus buffers made for every block cost
    // three buffer objects built and freed per block, which small blocks feel.
    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto mainChannels = (size_t) getChannelCountOfBus (false, 0);
    auto* const* mainData = channels + getChannelIndexInProcessBlockBuffer (false, 0, 0);
    const int outs = juce::jmin ((int) mainChannels, dryBuffer.getNumChannels());
    const bool hasSide = getBusCount (true) > 1 && getChannelCountOfBus (true, 1) > 0;
    const auto sideChannels = hasSide ? (size_t) getChannelCountOfBus (true, 1) : 0;
    auto* const* sideData = hasSide ? channels + getChannelIndexInProcessBlockBuffer (true, 1, 0) : channels;

    juce::dsp::AudioBlock<float> mainBlock (mainData, mainChannels, (size_t) startSample, (size_t) n);
    juce::dsp::AudioBlock<float> sideBlock (sideData, sideChannels, hasSide ? (size_t) startSample : 0,
                                            hasSide ? (size_t) n : 0);

    if (! playHeadPassed)
    {
        playHeadPassed = true;
        engine->setPlayHead (getPlayHead());
    }

    const bool bypassed = masterBypassed.load();
    dryDelay.push (mainBlock, n);

    engine->processMainEngine (mainBlock, sideBlock, n);

    bool trimPending = mixDryOutput (mainBlock, n, bypassed);
    const bool fadeAtRest = ! presetFadeGain.isSmoothing() && presetFadeGain.getTargetValue() == 1.0f;

    if (trimPending && ! fadeAtRest)
    {
        applyOutputTrim (mainBlock, 0, n);
        trimPending = false;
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

    // With nothing between them, the trim rides in the clip's pass.
    for (int ch = 0; ch < outs; ++ch)
    {
        auto* out = mainBlock.getChannelPointer ((size_t) ch);
        if (trimPending)
            trimAndClip (out, n);
        else
            juce::FloatVectorOperations::clip (out, out, -outputClip, outputClip, n);
    }
    if (trimPending)
        applyOutputTrim (mainBlock, outs, n);

    if (switchFade.begin (hostBypassBlock))
        readDryInput (n);
    switchFade.process (mainBlock, dryBuffer, outs, n);

    if (outputPeakFeed.isRead())
        for (int ch = 0; ch < juce::jmin (outs, KwPeakFeed::maxChannels); ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (mainBlock.getChannelPointer ((size_t) ch), n);
            outputPeakFeed.add (ch, juce::jmax (range.getStart(), -range.getStart(), range.getEnd(), -range.getEnd()), n);
        }
}

bool Vuvozir2AudioProcessor::mixDryOutput (juce::dsp::AudioBlock<float>& mainBlock, int n, bool bypassed)
{
    // The first block after a preparation has no output before it to fade from.
    if (bypassSettleNext)
        bypassMix.jumpTo (bypassed);
    bypassSettleNext = false;
    bypassMix.moveTo (bypassed);
    if (! bypassMix.needsDry())
        return true;

    readDryInput (n);
    bypassMix.apply (mainBlock, dryBuffer, (int) mainBlock.getNumChannels(), n, outputTrim);
    return false;
}

void Vuvozir2AudioProcessor::readDryInput (int n)
{
    // The dry input, as late as the engine's output of this block: by the limiter's look-ahead
    // while it runs, and blended between both lags while the limiter fades in or out.
    juce::dsp::AudioBlock<float> dry (dryBuffer.getArrayOfWritePointers(), (size_t) dryBuffer.getNumChannels(), 0,
                                      (size_t) n);
    const auto lag = engine->getLastOutputLag();
    dryDelay.read (dry, n, lag.samples, lag.weights, lag.weight);
}
