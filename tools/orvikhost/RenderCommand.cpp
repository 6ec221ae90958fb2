/*
 * Renders audio through a loaded plug-in the way a DAW would, then reports on the result. render()
 * builds a plan from the options, makes the input and side-chain buffers, gives the plug-in a
 * fixed-tempo play head, and applies the starting states, settings and automation before preparing
 * it. playAudio() runs the blocks on an audio thread while the calling thread serves the message
 * loop and injects parameter and state traffic. Afterwards the message loop runs briefly, the
 * files are written, and report() checks the output and prints text or JSON, returning 3 for
 * non-finite samples.
 */
#include "HostCommands.h"

#include "AudioThreadAllocations.h"
#include "ParameterTraffic.h"
#include "RenderPlan.h"
#include "StateTraffic.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <thread>

namespace orvikhost
{
namespace
{
//==============================================================================
// A transport that plays from bar 1 at a fixed tempo, advanced by the render loop.
class SimplePlayHead : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    bool playing = true;
    double sampleRate = 48000.0;
    // Set by the render loop before each processBlock, on the same audio thread that the plug-in
    // reads the position from.
    juce::int64 samplePosition = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        // Quarter notes since the start: for example, 48000 samples at 48 kHz and 120 bpm give
        // 2.0.
        info.setPpqPosition ((double) samplePosition / sampleRate * bpm / 60.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }
};

//==============================================================================
// Test signals, all deterministic for a given seed.
void fillSignal (const juce::String& kind, float* out, int numSamples, double rate, int channel, juce::uint32 seed,
                 double frequency)
{
    // The seed is mixed with the channel, so each channel gets its own noise and the same seed
    // repeats it exactly.
    juce::Random random ((juce::int64) seed * 7919 + channel);
    for (int i = 0; i < numSamples; ++i)
    {
        // Time is counted from the start of this buffer, so every call starts the signal at time
        // zero.
        const double t = (double) i / rate;
        float v = 0.0f;
        // Any kind not named below leaves v at 0 and gives silence.
        if (kind == "noise")
            v = (random.nextFloat() * 2.0f - 1.0f) * 0.5f;
        else if (kind == "sine")
            v = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * t);
        else if (kind == "impulse")
            v = i == 0 ? 1.0f : 0.0f;
        else if (kind == "demo")
        {
            // Two bars at 120 bpm: a bass line, a soft chord and an off-beat hat.
            const double beat = t * 2.0;
            // At 120 bpm there are two beats per second. For example, t = 1.25 s gives beat 2.5,
            // step 2 and a phase of 0.5.
            const int step = (int) beat;
            const double phaseInBeat = beat - step;
            static const double bassNotes[] = { 55.0, 55.0, 65.41, 73.42, 55.0, 82.41, 73.42, 65.41 };
            // The step is taken modulo 8, so the eight frequencies repeat every eight beats.
            const double bass = bassNotes[step % 8];
            // The decay restarts at 1 on each beat and falls to about 0.22 halfway through it.
            const double env = std::exp (-phaseInBeat * 3.0);
            v = 0.35f * (float) (env * std::sin (juce::MathConstants<double>::twoPi * bass * t));
            // Each channel's chord is shifted in phase by 0.3 radians per channel index, so the
            // left and right channels differ.
            for (double f : { 220.0, 277.18, 329.63 })
                v += 0.06f * (float) std::sin (juce::MathConstants<double>::twoPi * f * t + channel * 0.3);
            // hatPhase is 0 halfway between beats. The noise burst lasts the next 5 % of a beat
            // (25 ms at 120 bpm) and fades linearly to zero.
            const double hatPhase = std::fmod (beat + 0.5, 1.0);
            if (hatPhase < 0.05)
                v += (random.nextFloat() * 2.0f - 1.0f) * 0.15f * (float) (1.0 - hatPhase / 0.05);
        }
        out[i] = v;
    }
}

// A .f32 file is raw interleaved floats with no header, so the caller supplies the channel count
// and rate is left unchanged; any other file goes through the framework's readers, and rate is
// taken from the file.
bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& rate, int rawChannels)
{
    if (file.hasFileExtension ("f32"))
    {
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data) || rawChannels <= 0)
            return false;
        // Frames are rounded down, so a trailing partial frame is dropped. For example, 10 floats
        // with 3 channels give 3 frames, and the last float is ignored.
        const int frames = (int) (data.getSize() / sizeof (float)) / rawChannels;
        buffer.setSize (rawChannels, frames);
        const auto* samples = static_cast<const float*> (data.getData());
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < rawChannels; ++ch)
                buffer.setSample (ch, i, samples[i * rawChannels + ch]);
        return true;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;
    buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    rate = reader->sampleRate;
    return true;
}

// Writes raw interleaved floats for .f32; any other name gets 32-bit IEEE float WAV bytes,
// whatever its extension.
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    // The old file is removed before writing, so if the write fails no file remains at that path.
    file.deleteFile();
    if (file.hasFileExtension ("f32"))
    {
        // Sized once: growing the block sample by sample copies it over and over.
        const int channels = buffer.getNumChannels();
        juce::MemoryBlock data ((size_t) buffer.getNumSamples() * (size_t) channels * sizeof (float));
        auto* samples = static_cast<float*> (data.getData());
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < channels; ++ch)
                samples[(size_t) i * (size_t) channels + (size_t) ch] = buffer.getSample (ch, i);
        return file.replaceWithData (data.getData(), data.getSize());
    }

    // Written by hand: the framework's float writer leaves out the fmt chunk's extension size,
    // which every format but integer PCM must carry (sox warns about it), and the fact chunk.
    const int channels = buffer.getNumChannels();
    const auto frames = (juce::uint32) buffer.getNumSamples();
    const auto dataBytes = frames * (juce::uint32) channels * 4;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size counts "WAVE" (4 bytes) plus each chunk's 8-byte header and body: fmt 18, fact
    // 4, and the data. For example, one stereo second at 48 kHz has 384000 data bytes, giving
    // 384050.
    out.writeInt ((int) (4 + (8 + 18) + (8 + 4) + (8 + dataBytes)));
    out.write ("WAVEfmt ", 8);
    // An 18-byte fmt body: the 16 standard bytes plus the 2-byte extension size written last.
    out.writeInt (18);
    out.writeShort (3); // IEEE float
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) rate * channels * 4);
    out.writeShort ((short) (channels * 4));
    out.writeShort (32);
    out.writeShort (0); // no extension bytes follow
    out.write ("fact", 4);
    out.writeInt (4);
    // The fact chunk holds the frame count.
    out.writeInt ((int) frames);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    // Samples are written interleaved, frame by frame, through the stream's little-endian writers.
    for (juce::uint32 i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            out.writeFloat (buffer.getSample (ch, (int) i));
    return file.replaceWithData (out.getData(), out.getDataSize());
}

// An automation point resolved to the plug-in's parameter index.
struct Automation
{
    // The position of the parameter in plugin.getParameters().
    int index;
    float value;
    // The point takes effect at the first block that starts at or after seconds × rate samples.
    double seconds;
};

//==============================================================================
// The input, main channels: a file, or the plan's signal with its bursts. The file's own rate
// replaces the plan's.
bool makeInput (const RenderPlan& plan, juce::AudioBuffer<float>& input, double& rate)
{
    if (plan.inputFile.isNotEmpty())
    {
        // Relative paths resolve against the working directory. For .f32 input, the plan's rate
        // stays in force.
        if (readAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (plan.inputFile), input, rate,
                           plan.inputChannels))
            return true;
        std::cerr << "cannot read input " << plan.inputFile << "\n";
        return false;
    }

    // A zero or negative duration gives an empty buffer, and fillSignal's loop then does nothing.
    const int length = (int) std::round (plan.seconds * rate);
    input.setSize (2, juce::jmax (0, length));
    for (int ch = 0; ch < 2; ++ch)
        fillSignal (plan.signal, input.getWritePointer (ch), length, rate, ch, plan.seed, plan.frequency);

    // Bursts: the signal plays for ON seconds, then OFF seconds of silence, repeated; what a
    // tail test needs.
    if (plan.bursts.has_value())
    {
        // For example, --bursts 0.5:1.5 at 48 kHz gives on = 24000 and off = 72000. In each
        // 96000-sample period, samples 24000 to 95999 are zeroed.
        const auto on = (juce::int64) std::round (plan.bursts->first * rate);
        const auto off = (juce::int64) std::round (plan.bursts->second * rate);
        // Guards the modulo against a zero period; with both values at 0 the signal plays
        // unbroken.
        if (on + off > 0)
            for (int i = 0; i < length; ++i)
                if (i % (on + off) >= on)
                    for (int ch = 0; ch < 2; ++ch)
                        input.setSample (ch, i, 0.0f);
    }
    return true;
}

// The side-chain channel: a file, a signal kind, or silence.
void makeSidechain (const RenderPlan& plan, double rate, int length, juce::AudioBuffer<float>& sidechain)
{
    // The buffer always has at least one sample and is cleared, so it is silent unless filled
    // below.
    sidechain.setSize (1, juce::jmax (1, length));
    sidechain.clear();
    // Only the render command plays audio, so other commands always get silence here.
    if (! plan.playsAudio || plan.sidechain.isEmpty())
        return;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (plan.sidechain);
    // A name that is an existing file wins; otherwise the text is taken as a signal kind, and
    // unknown kinds give silence through fillSignal.
    if (file.existsAsFile())
    {
        juce::AudioBuffer<float> sc;
        double scRate = rate;
        // Only the first min(length, file length) samples are copied, and a shorter file leaves
        // silence after its end. Reading with one raw channel applies only to .f32 files.
        if (readAudioFile (file, sc, scRate, 1))
            sidechain.copyFrom (0, 0, sc, 0, 0, juce::jmin (length, sc.getNumSamples()));
    }
    else
        fillSignal (plan.sidechain, sidechain.getWritePointer (0), length, rate, 2, plan.seed + 101, plan.frequency);
}

// The states, settings and automation of the plan, taken to the plug-in or resolved against it.
bool applyStartingState (juce::AudioPluginInstance& plugin, const RenderPlan& plan, juce::Array<juce::MemoryBlock>& statesDuringAudio,
                         std::vector<Automation>& automation)
{
    // State files load in command-line order, each on top of the last, and the first one that
    // fails stops everything.
    for (const auto& stateFile : plan.statesIn)
        if (juce::String error; ! loadStateFile (plugin, juce::File::getCurrentWorkingDirectory().getChildFile (stateFile), error))
        {
            std::cerr << error << "\n";
            return false;
        }

    // States the message thread restores while the audio runs, as a DAW does on undo or recall.
    if (! readStateFiles (plugin, plan.statesDuring, statesDuringAudio))
        return false;
    // Settings come after the states so they override what the states set.
    if (juce::String error; ! applyParameterSettings (plugin, plan.settings, error))
    {
        std::cerr << error << "\n";
        return false;
    }

    for (const auto& point : plan.automation)
    {
        // A negative index means the name or index matched no parameter.
        const int index = findParameter (plugin, point.parameter);
        if (index < 0)
        {
            std::cerr << "unknown automation: " << point.parameter << "\n";
            return false;
        }
        // The points keep the time order that makeRenderPlan sorted them into, which the render
        // loop relies on to walk them once.
        automation.push_back ({ index, point.value, point.seconds });
    }
    return true;
}

// What the audio thread measured.
struct AudioRun
{
    // One entry per processBlock call, in microseconds, timing only that call.
    std::vector<double> blockMicros;
    // Reported only when AudioThreadAllocations::isAvailable().
    std::size_t processAllocations = 0;
    std::size_t automationAllocations = 0;
    int statesLoadedDuringAudio = 0;
    // Copied from the state threads after they have been stopped.
    int stateThreadRestores = 0, stateThreadSaves = 0, unreadableStateSaves = 0, longestStateThreadCallMs = 0;
    int stateThreads = 0;
};

// Plays the input through the plug-in on an audio thread of its own, as in a DAW, while this
// thread stays the message thread and makes the plan's traffic from there and from more threads.
AudioRun playAudio (juce::AudioPluginInstance& plugin, SimplePlayHead& playHead, const RenderPlan& plan, double rate,
                    const juce::AudioBuffer<float>& input,
                    const juce::AudioBuffer<float>& sidechain, const std::vector<Automation>& automation,
                    const std::vector<int>& automationParams, const juce::Array<juce::MemoryBlock>& statesDuringAudio,
                    juce::AudioBuffer<float>& output)
{
    const int pluginIns = plugin.getTotalNumInputChannels();
    const int pluginOuts = plugin.getTotalNumOutputChannels();
    // The block buffer is wide enough for both the plug-in's inputs and its outputs, since
    // processing happens in place.
    const int numChannels = juce::jmax (pluginIns, pluginOuts);
    const int length = input.getNumSamples();
    const int numParams = plugin.getParameters().size();
    const auto& blockParts = plan.blockParts;
    // The block buffer is allocated once at the largest size, so later resizes to smaller blocks
    // reuse its storage.
    const int maxBlock = plan.largestBlock();

    AudioRun run;
    std::atomic<bool> audioDone { false };
    std::atomic<int> nextStateDuringAudio { 0 };

    // Captures everything by reference. run's fields are written only on this thread and are read
    // after the join.
    std::thread audioThread ([&] {
        juce::AudioBuffer<float> block (numChannels, maxBlock);
        juce::MidiBuffer midi;
        juce::Random blockRandom ((juce::int64) plan.seed);
        // Block sizes and random automation use separate generators with different seeds, so each
        // is reproducible on its own.
        juce::Random automationRandom ((juce::int64) plan.seed * 31 + 5);
        size_t nextAutomation = 0;
        // The first burst of random automation comes at sample randomAutomationEvery, not at
        // sample 0.
        int nextRandomAutomation = plan.randomAutomationEvery;

        const auto paceStart = std::chrono::steady_clock::now();
        const auto numParts = (int) blockParts.size();
        int part = 0;

        for (int pos = 0; pos < length;)
        {
            // Part k covers samples [length·k/n, length·(k+1)/n). For example, 1000 samples in 3
            // parts gives 0–332, 333–665 and 666–999. The 64-bit product avoids overflow, and the
            // loop steps past empty parts.
            while (part + 1 < numParts && pos >= (juce::int64) length * (part + 1) / numParts)
            {
                ++part;
                // Resources are released before preparing again with the new part's largest block;
                // the block buffer already fits because it was allocated at the largest block of
                // all parts.
                if (plan.prepareEachPart)
                {
                    plugin.releaseResources();
                    plugin.setRateAndBufferSizeDetails (rate, blockParts[(size_t) part].maxBlock);
                    plugin.prepareToPlay (rate, blockParts[(size_t) part].maxBlock);
                }
            }
            const auto& pattern = blockParts[(size_t) part];
            const int partEnd = (int) ((juce::int64) length * (part + 1) / numParts);
            // The block size is drawn uniformly from minBlock to maxBlock inclusive, for example
            // 64 to 256 for "64:256".
            const int wanted = pattern.minBlock == pattern.maxBlock
                                   ? pattern.maxBlock
                                   : pattern.minBlock + blockRandom.nextInt (pattern.maxBlock - pattern.minBlock + 1);
            // Clipped so that no block crosses a part boundary; the last block of a part may
            // therefore be shorter than minBlock.
            const int n = juce::jmin (partEnd - pos, wanted);

            // Every --state-during restore is made while audio runs, however slowly the main
            // thread gets through them (a sanitizer build on a busy machine): the last block
            // waits for them.
            if (pos + n >= length)
                while (nextStateDuringAudio.load() < statesDuringAudio.size())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));

            // Automation reaches the plug-in on the audio thread, as in most DAWs.
            const auto allocationsBefore = AudioThreadAllocations::count();
            {
                const AudioThreadAllocations::Scope countAllocations;
                // Every point whose time falls at or before the block start is sent now, so timing
                // is accurate to one block. Several points may fire together in time order, and
                // for one parameter the later value wins.
                while (nextAutomation < automation.size() && automation[nextAutomation].seconds * rate <= pos)
                {
                    const auto& a = automation[nextAutomation++];
                    plugin.getParameters()[a.index]->setValue (a.value);
                }
                // At most one burst fires per block. If blocks are longer than the interval,
                // nextRandomAutomation falls behind and a burst fires on every block.
                if (plan.randomAutomationEvery > 0 && pos >= nextRandomAutomation)
                {
                    nextRandomAutomation += plan.randomAutomationEvery;
                    for (int k = 0; k < plan.randomAutomationCount; ++k)
                    {
                        // Draws from the --automation-params indices when given, otherwise from
                        // every parameter.
                        const int index = automationParams.empty()
                                              ? automationRandom.nextInt (numParams)
                                              : automationParams[(size_t) automationRandom.nextInt ((int) automationParams.size())];
                        plugin.getParameters()[index]->setValue (automationRandom.nextFloat());
                    }
                }
            }
            run.automationAllocations += AudioThreadAllocations::count() - allocationsBefore;

            // Shrinks to n samples without reallocating, because avoidReallocating is true; the
            // contents are discarded and then cleared.
            block.setSize (numChannels, n, false, false, true);
            block.clear();
            // The input channel is clamped to the input's last channel, so a mono input feeds both
            // plug-in channels; a plug-in with one input reads only channel 0.
            for (int ch = 0; ch < juce::jmin (2, pluginIns); ++ch)
                block.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), pos, n);
            // Channel 2 gets the side-chain when the plug-in has more than two inputs; any
            // channels beyond it stay silent.
            if (pluginIns > 2)
                block.copyFrom (2, 0, sidechain, 0, pos, n);

            playHead.samplePosition = pos;
            const auto t0 = std::chrono::steady_clock::now();
            const auto processBefore = AudioThreadAllocations::count();
            {
                const AudioThreadAllocations::Scope countAllocations;
                if (plan.hostBypass)
                    plugin.processBlockBypassed (block, midi);
                else
                    plugin.processBlock (block, midi);
            }
            run.processAllocations += AudioThreadAllocations::count() - processBefore;
            const auto t1 = std::chrono::steady_clock::now();
            run.blockMicros.push_back (std::chrono::duration<double, std::micro> (t1 - t0).count());

            // Only the plug-in's output channels are copied; the output buffer was sized to them.
            for (int ch = 0; ch < pluginOuts; ++ch)
                output.copyFrom (ch, pos, block, ch, 0, n);
            pos += n;

            // Sleeps until the wall time of pos samples at rate × pace. For example, 48000 samples
            // at 48 kHz with pace 2 ends 0.5 s after the start. A pace of 0 renders as fast as
            // possible.
            if (plan.pace > 0.0)
                std::this_thread::sleep_until (paceStart + std::chrono::duration<double> ((double) pos / (rate * plan.pace)));
        }
        // Tells the message-thread loop below to stop.
        audioDone.store (true);
    });

    // Optional concurrent parameter traffic: from a second thread and from the message thread.
    ParameterTraffic parameterTraffic (plugin, plan.paramThread, (juce::int64) plan.seed * 17 + 3,
                                       std::chrono::microseconds (200));

    // Shares chunkCallLock with the restores below, so that a state-thread chunk call and a
    // message-thread restore never overlap.
    StateTraffic stateTraffic (plugin, statesDuringAudio, plan.stateThreads, (juce::int64) plan.seed);

    juce::Random messageRandom ((juce::int64) plan.seed * 13 + 1);
    // Each pass dispatches messages for up to 5 ms, optionally sets four random parameters, and
    // restores at most one --state-during state.
    while (! audioDone.load())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        if (plan.messageThreadParams)
            for (int k = 0; k < 4; ++k)
                plugin.getParameters()[messageRandom.nextInt (numParams)]->setValue (messageRandom.nextFloat());
        // The audio thread holds back its last block until every state has been restored, so all
        // of them land before audioDone is set.
        if (nextStateDuringAudio < statesDuringAudio.size() && ! audioDone.load())
        {
            const auto& data = statesDuringAudio.getReference (nextStateDuringAudio.load());
            const std::lock_guard<std::mutex> lock (stateTraffic.chunkCallLock);
            restoreChunk (plugin, data);
            // The counter is raised only after the restore returns, so the audio thread's wait
            // covers the whole restore.
            ++nextStateDuringAudio;
        }
    }
    // The audio thread is joined before the traffic is stopped, so parameter and state traffic
    // runs for the whole render.
    audioThread.join();
    parameterTraffic.stop();
    stateTraffic.stop();

    // The counters are read after the threads have stopped, so no further updates can arrive.
    run.statesLoadedDuringAudio = nextStateDuringAudio.load();
    run.stateThreads = stateTraffic.numThreads();
    run.stateThreadRestores = stateTraffic.restores.load();
    run.stateThreadSaves = stateTraffic.saves.load();
    run.unreadableStateSaves = stateTraffic.unreadableSaves.load();
    run.longestStateThreadCallMs = stateTraffic.longestCallMs();
    return run;
}

// The dry input, the rendered output and the state are written in that order, each only when its
// option is given; the first failure stops the rest.
bool writeOutputs (juce::AudioPluginInstance& plugin, const RenderPlan& plan, double rate, const juce::AudioBuffer<float>& input,
                   const juce::AudioBuffer<float>& output)
{
    const auto here = juce::File::getCurrentWorkingDirectory();
    if (plan.dryOut.isNotEmpty() && ! writeAudioFile (here.getChildFile (plan.dryOut), input, rate))
    {
        std::cerr << "cannot write " << plan.dryOut << "\n";
        return false;
    }
    if (plan.out.isNotEmpty() && ! writeAudioFile (here.getChildFile (plan.out), output, rate))
    {
        std::cerr << "cannot write " << plan.out << "\n";
        return false;
    }
    if (plan.stateOut.isNotEmpty() && ! saveStateFile (plugin, here.getChildFile (plan.stateOut)))
    {
        std::cerr << "cannot write state " << plan.stateOut << "\n";
        return false;
    }
    return true;
}

// The output's peak and its non-finite and subnormal samples; then the summary. 3 for non-finite
// output, else 0.
int report (juce::AudioPluginInstance& plugin, const RenderPlan& plan, double rate, const AudioRun& run,
            const juce::AudioBuffer<float>& output, int length, double wallSeconds)
{
    const int pluginOuts = plugin.getTotalNumOutputChannels();
    int nonFinite = 0, subnormal = 0;
    float peak = 0.0f;
    for (int ch = 0; ch < pluginOuts; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const float v = output.getSample (ch, i);
            if (! std::isfinite (v))
                ++nonFinite;
            else
            {
                // Peak and the subnormal count cover finite samples only.
                if (v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL)
                    ++subnormal;
                peak = std::max (peak, std::abs (v));
            }
        }

    auto sorted = run.blockMicros;
    std::sort (sorted.begin(), sorted.end());
    // For an even count this takes the upper median: 4 blocks give index 2, the third smallest.
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    const double worst = sorted.empty() ? 0.0 : sorted.back();
    double processSeconds = 0.0;
    for (auto us : run.blockMicros)
        processSeconds += us * 1.0e-6;
    const double audioSeconds = (double) length / rate;
    // For example, 2 s of audio processed in 0.1 s gives a real-time factor of 20 and 5 % CPU.
    const double realtimeFactor = processSeconds > 0.0 ? audioSeconds / processSeconds : 0.0;

    // JSON takes precedence; plain text is printed only for the render command, and other commands
    // without --json print nothing here.
    if (plan.json)
    {
        juce::DynamicObject::Ptr r = new juce::DynamicObject();
        r->setProperty ("samples", length);
        r->setProperty ("blocks", (int) run.blockMicros.size());
        r->setProperty ("sampleRate", rate);
        r->setProperty ("peak", peak);
        r->setProperty ("nonFinite", nonFinite);
        r->setProperty ("subnormal", subnormal);
        r->setProperty ("latency", plugin.getLatencySamples());
        r->setProperty ("medianBlockMicros", median);
        r->setProperty ("maxBlockMicros", worst);
        r->setProperty ("realtimeFactor", realtimeFactor);
        r->setProperty ("cpuPercent", audioSeconds > 0.0 ? 100.0 * processSeconds / audioSeconds : 0.0);
        r->setProperty ("wallSeconds", wallSeconds);
        r->setProperty ("statesLoadedDuringAudio", run.statesLoadedDuringAudio);
        // The state-thread figures appear only when state threads ran.
        if (run.stateThreads > 0)
        {
            r->setProperty ("stateThreadRestores", run.stateThreadRestores);
            r->setProperty ("stateThreadSaves", run.stateThreadSaves);
            r->setProperty ("unreadableStateSaves", run.unreadableStateSaves);
            r->setProperty ("longestStateThreadCallMs", run.longestStateThreadCallMs);
        }
        // The allocation counts appear only when counting is available, since otherwise they stay
        // zero.
        if (AudioThreadAllocations::isAvailable())
        {
            r->setProperty ("audioThreadAllocations", (int) run.processAllocations);
            r->setProperty ("automationAllocations", (int) run.automationAllocations);
        }
        std::cout << juce::JSON::toString (juce::var (r.get()), true) << std::endl;
    }
    else if (plan.playsAudio)
    {
        std::cout << "rendered " << length << " samples at " << rate << " Hz in " << run.blockMicros.size() << " blocks; peak "
                  << peak << (nonFinite > 0 ? "; NON-FINITE OUTPUT" : "") << "\n";
        if (plan.timing)
            std::cout << "block time median " << median << " us, max " << worst << " us; real-time factor "
                      << realtimeFactor << " (" << (audioSeconds > 0 ? 100.0 * processSeconds / audioSeconds : 0.0)
                      << "% of one core)\n";
    }
    // Non-finite samples are the only outcome that changes the exit code here.
    return nonFinite > 0 ? 3 : 0;
}
} // namespace

//==============================================================================
int render (juce::AudioPluginInstance& plugin, const Options& options)
{
    juce::String error;
    const auto plan = makeRenderPlan (options, error);
    if (! plan.has_value())
    {
        std::cerr << error << "\n";
        return 1;
    }

    // Starts at the plan's rate; makeInput may replace it with the input file's rate.
    double rate = plan->rate;
    juce::AudioBuffer<float> input;
    // Without audio the input stays empty, so the length is 0 and playAudio runs no blocks.
    if (plan->playsAudio && ! makeInput (*plan, input, rate))
        return 1;
    const int length = input.getNumSamples();
    juce::AudioBuffer<float> sidechain;
    makeSidechain (*plan, rate, length, sidechain);

    SimplePlayHead playHead;
    playHead.bpm = plan->bpm;
    playHead.playing = plan->playing;
    playHead.sampleRate = rate;
    // The plug-in keeps a pointer to this local play head while render runs.
    plugin.setPlayHead (&playHead);

    juce::Array<juce::MemoryBlock> statesDuringAudio;
    std::vector<Automation> automation;
    // States, settings and automation are applied before prepareToPlay, so the plug-in receives
    // them unprepared, as when a project loads.
    if (! applyStartingState (plugin, *plan, statesDuringAudio, automation))
        return 1;

    // The host announces the largest block it will send, unless it prepares again for each part,
    // as a DAW does when the user changes the buffer size.
    const int firstPrepare = plan->prepareEachPart ? plan->blockParts.front().maxBlock : plan->largestBlock();
    plugin.setRateAndBufferSizeDetails (rate, firstPrepare);
    plugin.prepareToPlay (rate, firstPrepare);

    // At least one channel and one sample, so the buffer is valid even for an empty render.
    juce::AudioBuffer<float> output (juce::jmax (1, plugin.getTotalNumOutputChannels()), juce::jmax (1, length));
    output.clear();

    // Indices are clipped to the plug-in's parameter count, so ranges lying entirely outside it
    // leave the list empty, which is rejected below.
    const auto automationParams = plan->automationIndices (plugin.getParameters().size());
    if (! plan->automationParams.empty() && automationParams.empty())
    {
        std::cerr << "no parameters in --automation-params\n";
        return 1;
    }

    // Wall time covers the audio run and the 300 ms message dispatch after it.
    const auto startTicks = juce::Time::getHighResolutionTicks();
    const auto run = playAudio (plugin, playHead, *plan, rate, input, sidechain, automation, automationParams, statesDuringAudio, output);

    // Notices the plug-in sends from its message thread (latency changes) come with its next
    // timer tick: every 50 ms while audio runs, every 250 ms without (a render faster than real
    // time may end before the first tick).
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    const double wallSeconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    // Resources are released before the state is saved in writeOutputs.
    plugin.releaseResources();

    if (! writeOutputs (plugin, *plan, rate, input, output))
        return 1;
    // Exit code 1 means a setup or write failure; 3 or 0 comes from report.
    return report (plugin, *plan, rate, run, output, length, wallSeconds);
}
} // namespace orvikhost
