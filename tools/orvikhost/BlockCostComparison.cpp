/*
 * Measures how long two VST2 plug-ins, the one given and a --peer, take per audio block at each of
 * several block sizes, then prints their median times and ratio or emits them as JSON. Each
 * Contender is loaded through the framework's VST hosting and settled through processBlock with a
 * playing transport and a running message loop. It is then timed by calling processReplacing
 * directly on the raw AEffect. For each block size, prepare must run before timeRound, because
 * prepare sizes the buffers and pointer arrays that timeRound reuses. Rounds alternate which
 * contender goes first.
 */
#include "BlockCostComparison.h"

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>

namespace orvikhost
{
namespace
{
// A transport that plays at 120 bpm; the framework hands it on to the plug-in as its time info.
class PlayingHead : public juce::AudioPlayHead
{
public:
    // Returns the same position on every call, with time and ppq at zero, so the plug-in sees a
    // transport that plays but never advances.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        info.setTimeInSamples (0);
        info.setPpqPosition (0.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }
};

// Takes the vector by value, so sorting leaves the caller's data unchanged. For an even count it
// returns the upper middle value, so {1,2,3,4} gives 3. An empty vector gives 0.
double medianOf (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

// One plug-in under measurement, with its own input and output channels of one block.
struct Contender
{
    juce::String name;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    AEffect* effect = nullptr;
    // inputs holds the whole noise signal for every channel. outputs holds one block, which every
    // call overwrites.
    juce::AudioBuffer<float> inputs, outputs;
    // Input pointers are moved along the noise before each block; output pointers stay fixed.
    std::vector<float*> inputPointers, outputPointers;
    std::vector<double> roundMedians; // microseconds per block, one per round

    bool load (const juce::String& path, const juce::StringArray& settings, double rate, juce::String& error)
    {
        name = juce::File (path).getFileNameWithoutExtension();

        // Made straight from the file, as a host does with a plug-in it scanned earlier: the
        // scan's own instance, made and deleted at once, is no part of the measurement.
        juce::PluginDescription description;
        description.fileOrIdentifier = juce::File (path).getFullPathName();
        description.pluginFormatName = "VST";
        juce::AudioPluginFormatManager formats;
        formats.addFormat (new juce::VSTPluginFormat());
        // 512 is only a starting block size; prepare sets the real one for each measured size.
        instance = formats.createPluginInstance (description, rate, 512, error);
        if (instance == nullptr)
            return false;
        // For the VST format the platform data is the plug-in's AEffect, so processReplacing can
        // be called without the framework's per-block work.
        effect = static_cast<AEffect*> (instance->getPlatformSpecificData());
        if (effect == nullptr || effect->processReplacing == nullptr)
        {
            error = "no processReplacing entry";
            return false;
        }
        return applyParameterSettings (*instance, settings, error);
    }

    // Prepares for the block size and lets the plug-in settle: audio with the message loop
    // running between blocks, so work its timers finish (a type change's build) is done.
    void prepare (double rate, int block, const juce::AudioBuffer<float>& noise, PlayingHead& head)
    {
        // Released first because prepare runs again on the same instance for every block size.
        instance->releaseResources();
        instance->setPlayHead (&head);
        instance->setRateAndBufferSizeDetails (rate, block);
        instance->prepareToPlay (rate, block);

        // At least one channel each, so a plug-in that reports zero still gets a usable pointer
        // array.
        const int ins = juce::jmax (1, effect->numInputs), outs = juce::jmax (1, effect->numOutputs);
        inputs.setSize (ins, noise.getNumSamples());
        for (int ch = 0; ch < ins; ++ch)
            inputs.copyFrom (ch, 0, noise, ch % noise.getNumChannels(), 0, noise.getNumSamples());
        outputs.setSize (outs, block);
        inputPointers.assign ((size_t) ins, nullptr);
        outputPointers.assign ((size_t) outs, nullptr);
        for (int ch = 0; ch < outs; ++ch)
            outputPointers[(size_t) ch] = outputs.getWritePointer (ch);

        // Through the framework once, so its time info says the transport plays.
        juce::AudioBuffer<float> buffer (juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()),
                                         block);
        juce::MidiBuffer midi;
        const auto settleUntil = juce::Time::getMillisecondCounter() + 600;
        while (juce::Time::getMillisecondCounter() < settleUntil)
        {
            for (int b = 0; b < 16; ++b)
            {
                // The offset wraps at the noise length minus one block, so every read stays in
                // range. With 48000 samples and a block of 4096, b = 12 reads from 49152 % 43904 =
                // 5248.
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.copyFrom (ch, 0, noise, ch % noise.getNumChannels(), (b * block) % (noise.getNumSamples() - block),
                                     block);
                instance->processBlock (buffer, midi);
            }
            // Lets the plug-in's timers and queued messages run between passes of 16 blocks.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }

    // Times `batches` runs of `blocksPerBatch` blocks through processReplacing and keeps the
    // round's median time per block.
    void timeRound (int block, int batches, int blocksPerBatch)
    {
        std::vector<double> perBlock;
        perBlock.reserve ((size_t) batches);
        // position stays below this value, so a block never reads past the end of the noise.
        const int span = inputs.getNumSamples() - block;
        int position = 0;
        for (int batch = 0; batch < batches; ++batch)
        {
            const auto start = std::chrono::steady_clock::now();
            for (int b = 0; b < blocksPerBatch; ++b)
            {
                for (size_t ch = 0; ch < inputPointers.size(); ++ch)
                    inputPointers[ch] = inputs.getWritePointer ((int) ch, position);
                effect->processReplacing (effect, inputPointers.data(), outputPointers.data(), block);
                position = (position + block) % span;
            }
            const auto end = std::chrono::steady_clock::now();
            // Batch time divided by its block count gives microseconds per block; for example, 850
            // us over 64 blocks is about 13.3 us.
            perBlock.push_back (std::chrono::duration<double, std::micro> (end - start).count() / blocksPerBatch);
        }
        roundMedians.push_back (medianOf (perBlock));
    }
};
} // namespace

int compareBlockCost (const juce::String& pluginPath, const Options& options)
{
    const double rate = options.get ("--rate", "48000").getDoubleValue();
    const int rounds = juce::jmax (1, options.get ("--rounds", "9").getIntValue());
    const double secondsPerRound = juce::jmax (0.05, options.get ("--seconds", "0.5").getDoubleValue());
    const bool json = options.has ("--json");

    std::vector<int> blockSizes;
    // Entries that parse to zero or less, such as "abc" or "-64", are dropped.
    for (const auto& entry : juce::StringArray::fromTokens (options.get ("--blocks", "32,64,512"), ",", {}))
        if (entry.getIntValue() > 0)
            blockSizes.push_back (entry.getIntValue());
    if (blockSizes.empty() || ! options.has ("--peer"))
    {
        std::cerr << "compare needs --peer PLUGIN.so and block sizes (--blocks 32,64,512)\n";
        return 2;
    }

    std::array<Contender, 2> contenders;
    const juce::String paths[] = { pluginPath, options.get ("--peer") };
    // --set values go to the plug-in under test and --peer-set values go to the peer.
    const juce::StringArray settings[] = { options.getAll ("--set"), options.getAll ("--peer-set") };
    for (size_t k = 0; k < contenders.size(); ++k)
    {
        juce::String error;
        if (! contenders[k].load (paths[k], settings[k], rate, error))
        {
            std::cerr << "cannot load " << paths[k] << ": " << error << "\n";
            return 1;
        }
    }

    // The same noise for both, a second long, read on block by block.
    juce::AudioBuffer<float> noise (2, (int) rate);
    // A fixed seed gives the same noise on every run, with samples in [-0.25, 0.25).
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.5f);

    PlayingHead head;
    juce::Array<juce::var> results;
    if (! json)
        std::cout << "block  " << std::setw (24) << contenders[0].name << std::setw (24) << contenders[1].name
                  << "   ratio (median)  rounds' ratios\n";

    for (const int block : blockSizes)
    {
        for (auto& c : contenders)
        {
            c.roundMedians.clear();
            // The round list is cleared and the contender prepared again, so the medians belong to
            // this block size alone.
            c.prepare (rate, block, noise, head);
        }

        // A batch holds 2048 samples of audio at every block size, so its time is well above the
        // clock's resolution; a round is a median over its batches, which drops a stall.
        const int blocksPerBatch = juce::jmax (1, 2048 / block);
        // A round covers about secondsPerRound of audio, with at least 3 batches. At 48000 Hz, 0.5
        // s and a block of 64, blocksPerBatch is 32 and batches is 24000 / 2048 = 11.
        const int batches = juce::jmax (3, (int) (secondsPerRound * rate / (blocksPerBatch * block)));
        std::vector<double> roundRatios;
        for (int round = 0; round < rounds; ++round)
        {
            // Going first and going second each fall on both contenders in turn, whatever either
            // does to timing.
            const bool peerFirst = round % 2 == 1;
            contenders[peerFirst ? 1 : 0].timeRound (block, batches, blocksPerBatch);
            contenders[peerFirst ? 0 : 1].timeRound (block, batches, blocksPerBatch);
            // A ratio above 1 means the plug-in under test was slower than the peer in that round.
            roundRatios.push_back (contenders[0].roundMedians.back() / contenders[1].roundMedians.back());
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        // The reported ratio uses the two overall medians; the sorted round ratios supply only the
        // lowest and highest values.
        const double own = medianOf (contenders[0].roundMedians), peer = medianOf (contenders[1].roundMedians);
        std::sort (roundRatios.begin(), roundRatios.end());
        if (json)
        {
            juce::DynamicObject::Ptr r = new juce::DynamicObject();
            r->setProperty ("block", block);
            r->setProperty ("pluginMicros", own);
            r->setProperty ("peerMicros", peer);
            r->setProperty ("ratio", own / peer);
            r->setProperty ("lowestRoundRatio", roundRatios.front());
            r->setProperty ("highestRoundRatio", roundRatios.back());
            results.add (r.get());
        }
        else
        {
            std::cout << std::setw (5) << block << "  " << std::fixed << std::setprecision (3) << std::setw (21) << own
                      << " us" << std::setw (21) << peer << " us   " << std::setw (8) << own / peer << "        "
                      << roundRatios.front() << " to " << roundRatios.back() << "\n";
        }
    }

    // Resources are released once all block sizes are done; the instances themselves go when
    // contenders is destroyed on return.
    for (auto& c : contenders)
        c.instance->releaseResources();

    if (json)
    {
        juce::DynamicObject::Ptr r = new juce::DynamicObject();
        r->setProperty ("plugin", contenders[0].name);
        r->setProperty ("peer", contenders[1].name);
        r->setProperty ("sampleRate", rate);
        r->setProperty ("rounds", rounds);
        r->setProperty ("results", results);
        std::cout << juce::JSON::toString (juce::var (r.get()), true) << std::endl;
    }
    return 0;
}
} // namespace orvikhost
