#include "HostCommands.h"

#include "AudioThreadAllocations.h"
#include "XInputScript.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <mutex>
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

juce::String dispatchString (AEffect* effect, int opcode, int index = 0)
{
    char text[256] = {};
    effect->dispatcher (effect, opcode, index, 0, text, 0.0f);
    return juce::String (juce::CharPointer_UTF8 (text));
}

VstIntPtr dispatch (AEffect* effect, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

juce::String fourCC (int code)
{
    juce::String s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += (juce::juce_wchar) ((code >> shift) & 0xff);
    return s;
}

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

int findParameter (juce::AudioPluginInstance& plugin, const juce::String& key)
{
    const auto& params = plugin.getParameters();
    if (key.containsOnly ("0123456789"))
    {
        const int index = key.getIntValue();
        return juce::isPositiveAndBelow (index, params.size()) ? index : -1;
    }
    for (int i = 0; i < params.size(); ++i)
        if (params[i]->getName (256) == key)
            return i;
    return -1;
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

// The host keeps a plug-in's state as a bank file around the plug-in's own chunk; true when
// that chunk reads back as the plug-in's state element.
bool holdsPluginState (const juce::MemoryBlock& bank)
{
    constexpr int chunkSizeOffset = 156; // the bank header, then the chunk's size (big-endian)
    if (bank.getSize() < (size_t) chunkSizeOffset + 4)
        return false;
    const auto* bytes = static_cast<const char*> (bank.getData());
    const int size = (int) juce::ByteOrder::bigEndianInt (bytes + chunkSizeOffset);
    if (size <= 0 || (size_t) chunkSizeOffset + 4 + (size_t) size > bank.getSize())
        return false;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (bytes + chunkSizeOffset + 4, size);
    return xml != nullptr && xml->hasTagName ("VUVOZIR2");
}

// Reads the --state-during files in order; false (with a message) when one cannot be read.
bool readStateFiles (const Options& options, juce::Array<juce::MemoryBlock>& states)
{
    for (const auto& stateFile : options.getAll ("--state-during"))
    {
        juce::MemoryBlock data;
        if (! juce::File::getCurrentWorkingDirectory().getChildFile (stateFile).loadFileAsData (data))
        {
            std::cerr << "cannot read state " << stateFile << "\n";
            return false;
        }
        states.add (std::move (data));
    }
    return true;
}

// Stress: host threads of their own restore the given chunks and save the state in turn, as
// fast as the plug-in answers, until stopped; every saved chunk must read back as a state.
// Like a DAW, the host makes one chunk call at a time (chunkCallLock, which the host's main
// thread takes for its own chunk calls too): the chunk a plug-in returns stays valid only
// until its next chunk call.
class StateTraffic
{
public:
    StateTraffic (juce::AudioPluginInstance& plugin, const juce::Array<juce::MemoryBlock>& states, int numThreads,
                  juce::int64 seed)
    {
        if (states.isEmpty())
            return;
        for (int t = 0; t < numThreads; ++t)
            threads.emplace_back ([this, &plugin, &states, seed, t] {
                juce::Random random (seed * 101 + t);
                for (int next = t; ! stopping.load(); ++next)
                {
                    const auto& data = states.getReference (next % states.size());
                    juce::MemoryBlock saved;
                    {
                        const std::lock_guard<std::mutex> lock (chunkCallLock);
                        const auto start = std::chrono::steady_clock::now();
                        plugin.setStateInformation (data.getData(), (int) data.getSize());
                        ++restores;
                        plugin.getStateInformation (saved);
                        noteCallSince (start);
                    }
                    if (! holdsPluginState (saved))
                        ++unreadableSaves;
                    ++saves;
                    std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (1000)));
                }
            });
    }

    ~StateTraffic() { stop(); }

    void stop()
    {
        stopping.store (true);
        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();
    }

    int numThreads() const { return (int) threads.size(); }

    // The longest restore-and-save pair of these threads so far: while one holds the host's
    // lock, every other caller waits for it, the GUI thread included.
    int longestCallMs() const { return longestMs.load(); }

    std::mutex chunkCallLock;
    std::atomic<int> restores { 0 }, saves { 0 }, unreadableSaves { 0 };

private:
    void noteCallSince (std::chrono::steady_clock::time_point start)
    {
        const auto ms = (int) std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
        for (auto seen = longestMs.load(); ms > seen && ! longestMs.compare_exchange_weak (seen, ms);)
        {
        }
    }

    std::atomic<bool> stopping { false };
    std::atomic<int> longestMs { 0 };
    std::vector<std::thread> threads;
};

// A text field of fixed size that need not end in a zero.
juce::String fixedText (const char* text, size_t size)
{
    return juce::String::fromUTF8 (text, (int) strnlen (text, size));
}

// What the plug-in says of each of its input or output channels, as a host asks before it wires
// them up: the flags, the speaker arrangement of the channel's bus and its labels.
juce::Array<juce::var> pinProperties (AEffect* effect, bool isInput)
{
    juce::Array<juce::var> pins;
    const int count = isInput ? effect->numInputs : effect->numOutputs;
    for (int i = 0; i < count; ++i)
    {
        VstPinProperties pin {};
        const auto answered = dispatch (effect, isInput ? effGetInputProperties : effGetOutputProperties, i, 0, &pin);
        juce::DynamicObject::Ptr p = new juce::DynamicObject();
        p->setProperty ("index", i);
        p->setProperty ("answered", answered != 0);
        p->setProperty ("label", fixedText (pin.label, sizeof (pin.label)));
        p->setProperty ("shortLabel", fixedText (pin.shortLabel, sizeof (pin.shortLabel)));
        p->setProperty ("flags", pin.flags);
        p->setProperty ("active", (pin.flags & kVstPinIsActive) != 0);
        // A stereo pin is the first of a pair: it and the next channel make one stereo input or output.
        p->setProperty ("stereo", (pin.flags & kVstPinIsStereo) != 0);
        p->setProperty ("useSpeaker", (pin.flags & kVstPinUseSpeaker) != 0);
        p->setProperty ("arrangement", pin.arrangementType);
        pins.add (p.get());
    }
    return pins;
}

// The buses the framework's VST2 hosting builds from those answers.
juce::Array<juce::var> hostBuses (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::var> buses;
    for (const bool isInput : { true, false })
        for (int b = 0; b < plugin.getBusCount (isInput); ++b)
        {
            const auto* bus = plugin.getBus (isInput, b);
            juce::DynamicObject::Ptr p = new juce::DynamicObject();
            p->setProperty ("input", isInput);
            p->setProperty ("name", bus->getName());
            p->setProperty ("channels", bus->getNumberOfChannels());
            buses.add (p.get());
        }
    return buses;
}

juce::String jsonString (const juce::String& s)
{
    return juce::JSON::toString (juce::var (s));
}
} // namespace

//==============================================================================
juce::String Options::get (const juce::String& flag, const juce::String& fallback) const
{
    const int i = args.indexOf (flag);
    return (i >= 0 && i + 1 < args.size()) ? args[i + 1] : fallback;
}

juce::StringArray Options::getAll (const juce::String& flag) const
{
    juce::StringArray values;
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == flag)
            values.add (args[i + 1]);
    return values;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& path, double sampleRate, int blockSize,
                                                       juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VSTPluginFormat());

    juce::OwnedArray<juce::PluginDescription> types;
    for (auto* format : formats.getFormats())
        format->findAllTypesForFile (types, juce::File (path).getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST2 plug-in found in the file";
        return nullptr;
    }
    return formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
}

bool applyParameterSettings (juce::AudioPluginInstance& plugin, const juce::StringArray& settings, juce::String& error)
{
    for (const auto& setting : settings)
    {
        const auto key = setting.upToLastOccurrenceOf ("=", false, false);
        const int index = findParameter (plugin, key);
        if (index < 0 || ! setting.containsChar ('='))
        {
            error = "unknown parameter setting: " + setting;
            return false;
        }
        const auto valueText = setting.fromLastOccurrenceOf ("=", false, false).trim();
        float value = valueText.getFloatValue();
        if (valueText.equalsIgnoreCase ("nan"))
            value = std::numeric_limits<float>::quiet_NaN();
        else if (valueText.equalsIgnoreCase ("inf"))
            value = std::numeric_limits<float>::infinity();
        plugin.getParameters()[index]->setValue (value);
    }
    return true;
}

bool loadStateFile (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return false;
    plugin.setStateInformation (data.getData(), (int) data.getSize());
    return true;
}

bool saveStateFile (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    juce::MemoryBlock data;
    plugin.getStateInformation (data);
    return file.replaceWithData (data.getData(), data.getSize());
}

//==============================================================================
int printInfo (juce::AudioPluginInstance& plugin, const Options& options)
{
    auto* effect = static_cast<AEffect*> (plugin.getPlatformSpecificData());
    if (effect == nullptr)
        return 1;

    if (options.has ("--state-in")
        && ! loadStateFile (plugin, juce::File::getCurrentWorkingDirectory().getChildFile (options.get ("--state-in"))))
    {
        std::cerr << "cannot read state " << options.get ("--state-in") << "\n";
        return 1;
    }

    const char* canDos[] = { "receiveVstTimeInfo", "conformsToWindowRules", "supportsViewDpiScaling", "bypass",
                             "receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents", "sendVstEvents",
                             "sendVstMidiEvent", "sendVstMidiEvents", "openCloseAnyThread", "MPE" };

    juce::DynamicObject::Ptr info = new juce::DynamicObject();
    info->setProperty ("name", dispatchString (effect, effGetEffectName));
    info->setProperty ("product", dispatchString (effect, effGetProductString));
    info->setProperty ("vendor", dispatchString (effect, effGetVendorString));
    info->setProperty ("uniqueId", effect->uniqueID);
    info->setProperty ("uniqueIdText", fourCC (effect->uniqueID));
    info->setProperty ("version", effect->version);
    info->setProperty ("vendorVersion", (int) dispatch (effect, effGetVendorVersion));
    info->setProperty ("category", (int) dispatch (effect, effGetPlugCategory));
    info->setProperty ("numInputs", effect->numInputs);
    info->setProperty ("numOutputs", effect->numOutputs);
    info->setProperty ("numPrograms", effect->numPrograms);
    info->setProperty ("numParams", effect->numParams);
    info->setProperty ("programName", dispatchString (effect, effGetProgramNameIndexed, 0));
    info->setProperty ("flags", (int) effect->flags);
    info->setProperty ("hasEditor", (effect->flags & effFlagsHasEditor) != 0);
    info->setProperty ("canReplacing", (effect->flags & effFlagsCanReplacing) != 0);
    info->setProperty ("programChunks", (effect->flags & effFlagsProgramChunks) != 0);
    info->setProperty ("isSynth", (effect->flags & effFlagsIsSynth) != 0);
    info->setProperty ("noSoundInStop", (effect->flags & effFlagsNoSoundInStop) != 0);
    info->setProperty ("canDoubleReplacing", (effect->flags & effFlagsCanDoubleReplacing) != 0);
    info->setProperty ("initialDelay", effect->initialDelay);
    info->setProperty ("latency", plugin.getLatencySamples());
    info->setProperty ("tailSize", (int) dispatch (effect, effGetTailSize));
    info->setProperty ("vstVersion", (int) dispatch (effect, effGetVstVersion));

    juce::DynamicObject::Ptr canDoAnswers = new juce::DynamicObject();
    for (const auto* name : canDos)
        canDoAnswers->setProperty (name, (int) dispatch (effect, effCanDo, 0, 0, (void*) name));
    info->setProperty ("canDo", canDoAnswers.get());

    info->setProperty ("inputPins", pinProperties (effect, true));
    info->setProperty ("outputPins", pinProperties (effect, false));
    info->setProperty ("hostBuses", hostBuses (plugin));

    juce::Array<juce::var> params;
    for (int i = 0; i < effect->numParams; ++i)
    {
        juce::DynamicObject::Ptr p = new juce::DynamicObject();
        p->setProperty ("index", i);
        p->setProperty ("name", dispatchString (effect, effGetParamName, i));
        p->setProperty ("label", dispatchString (effect, effGetParamLabel, i));
        p->setProperty ("text", dispatchString (effect, effGetParamDisplay, i));
        p->setProperty ("value", effect->getParameter (effect, i));
        params.add (p.get());
    }
    info->setProperty ("parameters", params);

    if (options.has ("--json"))
    {
        std::cout << juce::JSON::toString (juce::var (info.get()), true) << std::endl;
        return 0;
    }

    for (const auto& prop : info->getProperties())
        if (! prop.value.isArray() && ! prop.value.isObject())
            std::cout << std::left << std::setw (20) << prop.name.toString() << prop.value.toString() << "\n";
    for (const auto& prop : canDoAnswers->getProperties())
        std::cout << "canDo " << std::left << std::setw (26) << prop.name.toString() << prop.value.toString() << "\n";
    for (const auto* direction : { "input", "output" })
        for (const auto& pin : *info->getProperty (juce::String (direction) + "Pins").getArray())
            std::cout << direction << " pin " << (int) pin["index"] << "  flags " << (int) pin["flags"]
                      << (pin["active"] ? " active" : "") << (pin["stereo"] ? " stereo" : "")
                      << (pin["useSpeaker"] ? " speaker" : "") << "  arrangement " << (int) pin["arrangement"]
                      << "  label \"" << pin["label"].toString() << "\"  short \"" << pin["shortLabel"].toString()
                      << "\"\n";
    for (const auto& bus : *info->getProperty ("hostBuses").getArray())
        std::cout << (bus["input"] ? "input" : "output") << " bus \"" << bus["name"].toString() << "\"  "
                  << (int) bus["channels"] << " channels\n";
    for (const auto& p : params)
        std::cout << std::setw (4) << (int) p["index"] << "  " << std::setw (28) << p["name"].toString() << std::setw (28)
                  << p["label"].toString() << p["text"].toString() << "\n";
    return 0;
}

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

//==============================================================================
int openInstances (const juce::String& path, const Options& options)
{
    const int count = juce::jmax (1, options.get ("--count", "8").getIntValue());
    const int rounds = juce::jmax (1, options.get ("--rounds", "3").getIntValue());
    const double rate = options.get ("--rate", "48000").getDoubleValue();
    const int block = juce::jmax (1, options.get ("--block", "256").getIntValue());
    const int blocksPerRound = juce::jmax (1, options.get ("--blocks", "24").getIntValue());

    for (int round = 0; round < rounds; ++round)
    {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        for (int i = 0; i < count; ++i)
        {
            juce::String error;
            auto instance = loadPlugin (path, rate, block, error);
            if (instance == nullptr)
            {
                std::cerr << "instance " << i << ": " << error << "\n";
                return 1;
            }
            if (! applyParameterSettings (*instance, options.getAll ("--set"), error))
            {
                std::cerr << error << "\n";
                return 1;
            }
            instance->setRateAndBufferSizeDetails (rate, block);
            instance->prepareToPlay (rate, block);
            instances.push_back (std::move (instance));
        }

        // Between stretches of blocks the message loop runs, as in a DAW, so that the instances'
        // timers (effect-type builds among them) do their work while the instances live.
        juce::AudioBuffer<float> buffer (3, block);
        juce::MidiBuffer midi;
        juce::Random random (round);
        for (int b = 0; b < blocksPerRound; ++b)
        {
            if (b > 0 && b % 8 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

            for (auto& instance : instances)
            {
                for (int ch = 0; ch < 3; ++ch)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);
                instance->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        if (! std::isfinite (buffer.getSample (ch, i)))
                        {
                            std::cerr << "non-finite output\n";
                            return 3;
                        }
            }
        }

        // Close in an order other than opening, as hosts do when tracks are deleted.
        for (size_t i = 0; i < instances.size(); i += 2)
            instances[i].reset();
        instances.clear();
    }
    std::cout << "opened and closed " << count * rounds << " instances\n";
    return 0;
}

//==============================================================================
namespace
{
// The screen area of the window as it is shown. The plug-in draws into its own child window,
// which a component snapshot of the host side would not contain, so the pixels are read back from
// the screen. Empty when the display cannot be read.
juce::Image captureWindow (juce::Component& window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    const auto area = window.getScreenBounds();
    auto* ximage = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                              (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (ximage == nullptr)
    {
        XCloseDisplay (display);
        return {};
    }

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (ximage, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                  (juce::uint8) (pixel & 0xff)));
        }
    XDestroyImage (ximage);
    XCloseDisplay (display);
    return image;
}

bool isAllBlack (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if ((pixels.getPixelColour (x, y).getARGB() & 0x00ffffffu) != 0)
                return false;
    return true;
}

} // namespace

bool saveWindowScreenshot (juce::Component& window, const juce::File& file)
{
    // The plug-in paints on its own schedule, driven by the idle calls of the host's message
    // loop: keep the loop running until something is on the screen, for a few seconds at most.
    auto image = captureWindow (window);
    for (int attempt = 0; attempt < 50 && image.isValid() && isAllBlack (image); ++attempt)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        image = captureWindow (window);
    }
    if (! image.isValid())
        return false;

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

int openEditor (juce::AudioPluginInstance& plugin, const Options& options)
{
    const int repeats = juce::jmax (1, options.get ("--repeat", "1").getIntValue());
    const int millis = (int) (options.get ("--seconds", "1").getDoubleValue() * 1000.0);

    // Parameters the window opens with, as a host sets them from its project.
    if (juce::String error; ! applyParameterSettings (plugin, options.getAll ("--set"), error))
    {
        std::cerr << error << "\n";
        return 1;
    }

    // Optionally keep audio running on its own thread while the window opens and closes, and
    // a second thread changing parameters, which the open editor then follows.
    std::atomic<bool> stopAudio { false };
    std::thread audioThread, paramThread;
    std::atomic<int> audioBlocks { 0 }, nonFiniteBlocks { 0 };
    std::atomic<float> lastOutputRms { 0.0f };
    std::atomic<std::size_t> audioAllocations { 0 };
    const bool withAudio = options.has ("--with-audio");
    if (withAudio)
    {
        const int block = 256;
        plugin.setRateAndBufferSizeDetails (48000.0, block);
        plugin.prepareToPlay (48000.0, block);
        audioThread = std::thread ([&] {
            juce::AudioBuffer<float> buffer (juce::jmax (3, plugin.getTotalNumInputChannels()), block);
            juce::MidiBuffer midi;
            juce::Random random (5);
            while (! stopAudio.load())
            {
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);
                const auto before = AudioThreadAllocations::count();
                {
                    const AudioThreadAllocations::Scope countAllocations;
                    plugin.processBlock (buffer, midi);
                }
                audioAllocations += AudioThreadAllocations::count() - before;
                bool finite = true;
                for (int ch = 0; ch < plugin.getTotalNumOutputChannels(); ++ch)
                    for (int i = 0; i < block; ++i)
                        finite = finite && std::isfinite (buffer.getSample (ch, i));
                if (! finite)
                    ++nonFiniteBlocks;
                lastOutputRms.store (buffer.getRMSLevel (0, 0, block));
                ++audioBlocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }
    if (options.has ("--param-thread"))
    {
        const int numParams = plugin.getParameters().size();
        paramThread = std::thread ([&, numParams] {
            juce::Random random (17);
            while (! stopAudio.load())
            {
                plugin.getParameters()[random.nextInt (numParams)]->setValue (random.nextFloat());
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });
    }

    // Optionally --state-threads host threads restoring the --state-during states and saving
    // in turn (see StateTraffic) while windows open and close.
    juce::Array<juce::MemoryBlock> states;
    if (! readStateFiles (options, states))
        return 1;
    StateTraffic stateTraffic (plugin, states, juce::jmax (0, options.get ("--state-threads", "0").getIntValue()), 7);

    // States the host restores from its message thread every 60 ms while windows open and close.
    struct StateCycler : juce::Timer
    {
        juce::AudioPluginInstance& target;
        std::mutex& chunkCallLock;
        juce::Array<juce::File> files;
        int restores = 0;

        StateCycler (juce::AudioPluginInstance& p, std::mutex& lock) : target (p), chunkCallLock (lock) {}
        void timerCallback() override
        {
            const std::lock_guard<std::mutex> lock (chunkCallLock);
            if (loadStateFile (target, files[restores % files.size()]))
                ++restores;
        }
    } stateCycler (plugin, stateTraffic.chunkCallLock);
    for (const auto& stateFile : options.getAll ("--state-during"))
        stateCycler.files.add (juce::File::getCurrentWorkingDirectory().getChildFile (stateFile));
    if (! stateCycler.files.isEmpty())
        stateCycler.startTimer (60);

    int result = 0;
    for (int r = 0; r < repeats && result == 0; ++r)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        if (editor == nullptr)
        {
            std::cerr << "the plug-in gave no editor\n";
            result = 1;
            break;
        }

        // For a screenshot the window must be on the desktop: the plug-in's own X window is
        // embedded into it only once it has a native window, and only then is anything drawn.
        const bool onDesktop = options.has ("--screenshot") || options.has ("--input") || options.has ("--on-desktop");
        juce::DocumentWindow window ("orvikhost", juce::Colours::black, 0, onDesktop);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (millis);

        std::cout << "editor " << editor->getWidth() << "x" << editor->getHeight() << "\n";
        if (options.has ("--input") && r == repeats - 1 && ! runXInputScript (plugin, *editor, options.get ("--input"), [&] { return lastOutputRms.load(); }))
            result = 1;
        if (options.has ("--screenshot") && r == repeats - 1
            && ! saveWindowScreenshot (window, juce::File::getCurrentWorkingDirectory().getChildFile (options.get ("--screenshot"))))
        {
            std::cerr << "cannot take a screenshot\n";
            result = 1;
        }
        window.clearContentComponent();
    }

    stateCycler.stopTimer();
    stopAudio.store (true);
    if (audioThread.joinable())
        audioThread.join();
    if (paramThread.joinable())
        paramThread.join();
    stateTraffic.stop();

    if (! stateCycler.files.isEmpty())
    {
        std::cout << "state restores " << stateCycler.restores + stateTraffic.restores.load();
        if (stateTraffic.numThreads() > 0)
            std::cout << ", saves " << stateTraffic.saves.load() << ", unreadable saves " << stateTraffic.unreadableSaves.load()
                      << ", longest host-thread call " << stateTraffic.longestCallMs() << " ms";
        std::cout << "\n";
        if (stateTraffic.unreadableSaves.load() > 0)
            result = 4;
    }

    if (withAudio)
    {
        std::cout << "audio blocks " << audioBlocks.load() << ", non-finite blocks " << nonFiniteBlocks.load();
        if (AudioThreadAllocations::isAvailable())
            std::cout << ", audio-thread allocations " << audioAllocations.load();
        std::cout << "\n";
        if (nonFiniteBlocks.load() > 0)
            result = 3;
    }
    return result;
}
} // namespace orvikhost
