#include "HostCommands.h"

#include "AudioThreadAllocations.h"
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
    juce::int64 samplePosition = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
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
    juce::Random random ((juce::int64) seed * 7919 + channel);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = (double) i / rate;
        float v = 0.0f;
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
            const int step = (int) beat;
            const double phaseInBeat = beat - step;
            static const double bassNotes[] = { 55.0, 55.0, 65.41, 73.42, 55.0, 82.41, 73.42, 65.41 };
            const double bass = bassNotes[step % 8];
            const double env = std::exp (-phaseInBeat * 3.0);
            v = 0.35f * (float) (env * std::sin (juce::MathConstants<double>::twoPi * bass * t));
            for (double f : { 220.0, 277.18, 329.63 })
                v += 0.06f * (float) std::sin (juce::MathConstants<double>::twoPi * f * t + channel * 0.3);
            const double hatPhase = std::fmod (beat + 0.5, 1.0);
            if (hatPhase < 0.05)
                v += (random.nextFloat() * 2.0f - 1.0f) * 0.15f * (float) (1.0 - hatPhase / 0.05);
        }
        out[i] = v;
    }
}

bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& rate, int rawChannels)
{
    if (file.hasFileExtension ("f32"))
    {
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data) || rawChannels <= 0)
            return false;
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

bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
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
    out.writeInt ((int) (4 + (8 + 18) + (8 + 4) + (8 + dataBytes)));
    out.write ("WAVEfmt ", 8);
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
    out.writeInt ((int) frames);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (juce::uint32 i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            out.writeFloat (buffer.getSample (ch, (int) i));
    return file.replaceWithData (out.getData(), out.getDataSize());
}

struct Automation
{
    int index;
    float value;
    double seconds;
};

// One stretch of a render cut into blocks of one size, or of random sizes from min to max.
struct BlockPart
{
    int minBlock;
    int maxBlock;
};

BlockPart parseBlockPart (const juce::String& text)
{
    if (! text.containsChar (':'))
    {
        const int n = juce::jmax (1, text.getIntValue());
        return { n, n };
    }
    const int minBlock = juce::jmax (1, text.upToFirstOccurrenceOf (":", false, false).getIntValue());
    return { minBlock, juce::jmax (minBlock, text.fromFirstOccurrenceOf (":", false, false).getIntValue()) };
}

// --block-list cuts the render into equal parts, one per entry; otherwise one part covers it all.
std::vector<BlockPart> parseBlockParts (const Options& options)
{
    std::vector<BlockPart> parts;
    if (options.has ("--block-list"))
        for (const auto& entry : juce::StringArray::fromTokens (options.get ("--block-list"), ",", {}))
            if (entry.trim().isNotEmpty())
                parts.push_back (parseBlockPart (entry.trim()));
    if (parts.empty() && options.has ("--block-random"))
        parts.push_back (parseBlockPart (options.get ("--block-random")));
    if (parts.empty())
    {
        const int n = juce::jmax (1, options.get ("--block", "512").getIntValue());
        parts.push_back ({ n, n });
    }
    return parts;
}

// "3,10-17,600" -> the listed parameter indices that exist; empty when the option is absent.
std::vector<int> parseIndexList (const juce::String& text, int numParams)
{
    std::vector<int> indices;
    for (const auto& entry : juce::StringArray::fromTokens (text, ",", {}))
    {
        const auto first = entry.upToFirstOccurrenceOf ("-", false, false).trim().getIntValue();
        const auto last = entry.containsChar ('-') ? entry.fromFirstOccurrenceOf ("-", false, false).trim().getIntValue() : first;
        for (int i = juce::jmax (0, first); i <= juce::jmin (last, numParams - 1); ++i)
            indices.push_back (i);
    }
    return indices;
}
} // namespace

//==============================================================================
int render (juce::AudioPluginInstance& plugin, const Options& options)
{
    double rate = options.get ("--rate", "48000").getDoubleValue();
    const auto seed = (juce::uint32) options.get ("--seed", "1").getIntValue();
    const bool json = options.has ("--json");
    juce::String error;

    // Input: a file or a generated signal, main channels first, then the side-chain.
    const int pluginIns = plugin.getTotalNumInputChannels();
    const int pluginOuts = plugin.getTotalNumOutputChannels();
    const int numChannels = juce::jmax (pluginIns, pluginOuts);
    const bool audioCommand = options.args[0] == "render";

    juce::AudioBuffer<float> input;
    if (audioCommand)
    {
        if (options.has ("--in"))
        {
            if (! readAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (options.get ("--in")), input,
                                 rate, options.get ("--channels-in", "2").getIntValue()))
            {
                std::cerr << "cannot read input " << options.get ("--in") << "\n";
                return 1;
            }
        }
        else
        {
            const int length = (int) std::round (options.get ("--seconds", "2").getDoubleValue() * rate);
            input.setSize (2, juce::jmax (0, length));
            for (int ch = 0; ch < 2; ++ch)
                fillSignal (options.get ("--signal", "demo"), input.getWritePointer (ch), length, rate, ch, seed,
                            options.get ("--freq", "1000").getDoubleValue());

            // Bursts: the signal plays for ON seconds, then OFF seconds of silence, repeated;
            // what a tail test needs.
            if (options.has ("--bursts"))
            {
                const auto bursts = options.get ("--bursts");
                const auto on = (juce::int64) std::round (bursts.upToFirstOccurrenceOf (":", false, false).getDoubleValue() * rate);
                const auto off = (juce::int64) std::round (bursts.fromFirstOccurrenceOf (":", false, false).getDoubleValue() * rate);
                if (on + off > 0)
                    for (int i = 0; i < length; ++i)
                        if (i % (on + off) >= on)
                            for (int ch = 0; ch < 2; ++ch)
                                input.setSample (ch, i, 0.0f);
            }
        }
    }

    const int length = input.getNumSamples();
    juce::AudioBuffer<float> sidechain (1, juce::jmax (1, length));
    sidechain.clear();
    if (audioCommand && options.has ("--sidechain"))
    {
        const auto kind = options.get ("--sidechain");
        if (juce::File::getCurrentWorkingDirectory().getChildFile (kind).existsAsFile())
        {
            juce::AudioBuffer<float> sc;
            double scRate = rate;
            if (readAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (kind), sc, scRate, 1))
                sidechain.copyFrom (0, 0, sc, 0, 0, juce::jmin (length, sc.getNumSamples()));
        }
        else
            fillSignal (kind, sidechain.getWritePointer (0), length, rate, 2, seed + 101,
                        options.get ("--freq", "1000").getDoubleValue());
    }

    // Block schedule: the host announces the largest block it will send, unless it prepares
    // again for each part, as a DAW does when the user changes the buffer size.
    const auto blockParts = parseBlockParts (options);
    const bool preparePerPart = options.has ("--prepare-each-part");
    int maxBlock = 1;
    for (const auto& part : blockParts)
        maxBlock = juce::jmax (maxBlock, part.maxBlock);

    SimplePlayHead playHead;
    playHead.bpm = options.get ("--bpm", "120").getDoubleValue();
    playHead.playing = ! options.has ("--stopped");
    playHead.sampleRate = rate;
    plugin.setPlayHead (&playHead);

    for (const auto& stateFile : options.getAll ("--state-in"))
        if (! loadStateFile (plugin, juce::File::getCurrentWorkingDirectory().getChildFile (stateFile)))
        {
            std::cerr << "cannot read state " << stateFile << "\n";
            return 1;
        }

    // States the message thread restores while the audio runs, as a DAW does on undo or recall.
    juce::Array<juce::MemoryBlock> statesDuringAudio;
    if (! readStateFiles (options, statesDuringAudio))
        return 1;
    if (! applyParameterSettings (plugin, options.getAll ("--set"), error))
    {
        std::cerr << error << "\n";
        return 1;
    }

    std::vector<Automation> automation;
    for (const auto& a : options.getAll ("--automate"))
    {
        const int index = findParameter (plugin, a.upToFirstOccurrenceOf ("=", false, false));
        if (index < 0)
        {
            std::cerr << "unknown automation: " << a << "\n";
            return 1;
        }
        automation.push_back ({ index, a.fromFirstOccurrenceOf ("=", false, false).upToFirstOccurrenceOf ("@", false, false).getFloatValue(),
                                a.fromFirstOccurrenceOf ("@", false, false).getDoubleValue() });
    }
    std::stable_sort (automation.begin(), automation.end(), [] (auto& x, auto& y) { return x.seconds < y.seconds; });

    const int firstPrepare = preparePerPart ? blockParts.front().maxBlock : maxBlock;
    plugin.setRateAndBufferSizeDetails (rate, firstPrepare);
    plugin.prepareToPlay (rate, firstPrepare);

    juce::AudioBuffer<float> output (juce::jmax (1, pluginOuts), juce::jmax (1, length));
    output.clear();

    // Random automation: every N samples, K parameters jump to random values (types, sources, all).
    const int automationEvery = options.get ("--random-automation", "0").getIntValue();
    const int automationCount = juce::jmax (1, options.get ("--automation-count", "8").getIntValue());
    const int numParams = plugin.getParameters().size();
    const auto automationParams = parseIndexList (options.get ("--automation-params"), numParams);
    if (options.has ("--automation-params") && automationParams.empty())
    {
        std::cerr << "no parameters in --automation-params\n";
        return 1;
    }

    // Pacing: the audio thread runs at most this many times faster than real time, so that
    // the plug-in's message-thread timers see about as much audio pass as in a DAW.
    const double pace = options.get ("--pace", "0").getDoubleValue();

    // The host's own bypass (the VST2 bypass request) for the whole render.
    const bool hostBypass = options.has ("--host-bypass");

    std::vector<double> blockMicros;
    std::size_t processAllocations = 0, automationAllocations = 0;
    const auto startTicks = juce::Time::getHighResolutionTicks();
    std::atomic<bool> audioDone { false };
    std::atomic<int> nextStateDuringAudio { 0 };

    // The audio callback runs on its own thread, as in a DAW; this thread stays the message thread.
    std::thread audioThread ([&] {
        juce::AudioBuffer<float> block (numChannels, maxBlock);
        juce::MidiBuffer midi;
        juce::Random blockRandom ((juce::int64) seed);
        juce::Random automationRandom ((juce::int64) seed * 31 + 5);
        size_t nextAutomation = 0;
        int nextRandomAutomation = automationEvery;

        const auto paceStart = std::chrono::steady_clock::now();
        const auto numParts = (int) blockParts.size();
        int part = 0;

        for (int pos = 0; pos < length;)
        {
            while (part + 1 < numParts && pos >= (juce::int64) length * (part + 1) / numParts)
            {
                ++part;
                if (preparePerPart)
                {
                    plugin.releaseResources();
                    plugin.setRateAndBufferSizeDetails (rate, blockParts[(size_t) part].maxBlock);
                    plugin.prepareToPlay (rate, blockParts[(size_t) part].maxBlock);
                }
            }
            const auto& pattern = blockParts[(size_t) part];
            const int partEnd = (int) ((juce::int64) length * (part + 1) / numParts);
            const int wanted = pattern.minBlock == pattern.maxBlock
                                   ? pattern.maxBlock
                                   : pattern.minBlock + blockRandom.nextInt (pattern.maxBlock - pattern.minBlock + 1);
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
                while (nextAutomation < automation.size() && automation[nextAutomation].seconds * rate <= pos)
                {
                    const auto& a = automation[nextAutomation++];
                    plugin.getParameters()[a.index]->setValue (a.value);
                }
                if (automationEvery > 0 && pos >= nextRandomAutomation)
                {
                    nextRandomAutomation += automationEvery;
                    for (int k = 0; k < automationCount; ++k)
                    {
                        const int index = automationParams.empty()
                                              ? automationRandom.nextInt (numParams)
                                              : automationParams[(size_t) automationRandom.nextInt ((int) automationParams.size())];
                        plugin.getParameters()[index]->setValue (automationRandom.nextFloat());
                    }
                }
            }
            automationAllocations += AudioThreadAllocations::count() - allocationsBefore;

            block.setSize (numChannels, n, false, false, true);
            block.clear();
            for (int ch = 0; ch < juce::jmin (2, pluginIns); ++ch)
                block.copyFrom (ch, 0, input, juce::jmin (ch, input.getNumChannels() - 1), pos, n);
            if (pluginIns > 2)
                block.copyFrom (2, 0, sidechain, 0, pos, n);

            playHead.samplePosition = pos;
            const auto t0 = std::chrono::steady_clock::now();
            const auto processBefore = AudioThreadAllocations::count();
            {
                const AudioThreadAllocations::Scope countAllocations;
                if (hostBypass)
                    plugin.processBlockBypassed (block, midi);
                else
                    plugin.processBlock (block, midi);
            }
            processAllocations += AudioThreadAllocations::count() - processBefore;
            const auto t1 = std::chrono::steady_clock::now();
            blockMicros.push_back (std::chrono::duration<double, std::micro> (t1 - t0).count());

            for (int ch = 0; ch < pluginOuts; ++ch)
                output.copyFrom (ch, pos, block, ch, 0, n);
            pos += n;

            if (pace > 0.0)
                std::this_thread::sleep_until (paceStart + std::chrono::duration<double> ((double) pos / (rate * pace)));
        }
        audioDone.store (true);
    });

    // Optional concurrent parameter traffic: from a second thread and from the message thread.
    std::thread paramThread;
    if (options.has ("--param-thread"))
        paramThread = std::thread ([&] {
            juce::Random random ((juce::int64) seed * 17 + 3);
            while (! audioDone.load())
            {
                plugin.getParameters()[random.nextInt (numParams)]->setValue (random.nextFloat());
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

    StateTraffic stateTraffic (plugin, statesDuringAudio, juce::jmax (0, options.get ("--state-threads", "0").getIntValue()),
                               (juce::int64) seed);

    juce::Random messageRandom ((juce::int64) seed * 13 + 1);
    while (! audioDone.load())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        if (options.has ("--message-thread-params"))
            for (int k = 0; k < 4; ++k)
                plugin.getParameters()[messageRandom.nextInt (numParams)]->setValue (messageRandom.nextFloat());
        if (nextStateDuringAudio < statesDuringAudio.size() && ! audioDone.load())
        {
            const auto& data = statesDuringAudio.getReference (nextStateDuringAudio.load());
            const std::lock_guard<std::mutex> lock (stateTraffic.chunkCallLock);
            plugin.setStateInformation (data.getData(), (int) data.getSize());
            ++nextStateDuringAudio;
        }
    }
    audioThread.join();
    if (paramThread.joinable())
        paramThread.join();
    stateTraffic.stop();

    // Notices the plug-in sends from its message thread (latency changes) come with its next
    // timer tick: every 50 ms while audio runs, every 250 ms without (a render faster than real
    // time may end before the first tick).
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    const double wallSeconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    plugin.releaseResources();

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
                if (v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL)
                    ++subnormal;
                peak = std::max (peak, std::abs (v));
            }
        }

    if (options.has ("--dry-out") && ! writeAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (options.get ("--dry-out")), input, rate))
    {
        std::cerr << "cannot write " << options.get ("--dry-out") << "\n";
        return 1;
    }
    if (options.has ("--out") && ! writeAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (options.get ("--out")), output, rate))
    {
        std::cerr << "cannot write " << options.get ("--out") << "\n";
        return 1;
    }
    if (options.has ("--state-out") && ! saveStateFile (plugin, juce::File::getCurrentWorkingDirectory().getChildFile (options.get ("--state-out"))))
    {
        std::cerr << "cannot write state " << options.get ("--state-out") << "\n";
        return 1;
    }

    auto sorted = blockMicros;
    std::sort (sorted.begin(), sorted.end());
    const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    const double worst = sorted.empty() ? 0.0 : sorted.back();
    double processSeconds = 0.0;
    for (auto us : blockMicros)
        processSeconds += us * 1.0e-6;
    const double audioSeconds = (double) length / rate;
    const double realtimeFactor = processSeconds > 0.0 ? audioSeconds / processSeconds : 0.0;

    if (json)
    {
        juce::DynamicObject::Ptr r = new juce::DynamicObject();
        r->setProperty ("samples", length);
        r->setProperty ("blocks", (int) blockMicros.size());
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
        r->setProperty ("statesLoadedDuringAudio", nextStateDuringAudio.load());
        if (stateTraffic.numThreads() > 0)
        {
            r->setProperty ("stateThreadRestores", stateTraffic.restores.load());
            r->setProperty ("stateThreadSaves", stateTraffic.saves.load());
            r->setProperty ("unreadableStateSaves", stateTraffic.unreadableSaves.load());
            r->setProperty ("longestStateThreadCallMs", stateTraffic.longestCallMs());
        }
        if (AudioThreadAllocations::isAvailable())
        {
            r->setProperty ("audioThreadAllocations", (int) processAllocations);
            r->setProperty ("automationAllocations", (int) automationAllocations);
        }
        std::cout << juce::JSON::toString (juce::var (r.get()), true) << std::endl;
    }
    else if (audioCommand)
    {
        std::cout << "rendered " << length << " samples at " << rate << " Hz in " << blockMicros.size() << " blocks; peak "
                  << peak << (nonFinite > 0 ? "; NON-FINITE OUTPUT" : "") << "\n";
        if (options.has ("--timing"))
            std::cout << "block time median " << median << " us, max " << worst << " us; real-time factor "
                      << realtimeFactor << " (" << (audioSeconds > 0 ? 100.0 * processSeconds / audioSeconds : 0.0)
                      << "% of one core)\n";
    }
    return nonFinite > 0 ? 3 : 0;
}
} // namespace orvikhost
