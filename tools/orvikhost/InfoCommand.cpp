/*
 * Reports what a VST2 plug-in says about itself, asking its AEffect directly through the
 * dispatcher, next to the buses the framework's hosting built from those answers. printInfo first
 * restores an optional --state-in state and then gathers names, ids, flags, canDo answers, pin
 * properties, host buses and parameters into one DynamicObject tree. With --json that tree is
 * printed whole. Otherwise the scalar fields, canDo answers, pins, buses and parameters are
 * printed as aligned text lines.
 */
#include "HostCommands.h"

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <iostream>

namespace orvikhost
{
namespace
{
// The buffer starts zeroed, so an opcode the plug-in ignores reads as an empty string. The answer
// is read as UTF-8 up to its first zero byte.
juce::String dispatchString (AEffect* effect, int opcode, int index = 0)
{
    char text[256] = {};
    effect->dispatcher (effect, opcode, index, 0, text, 0.0f);
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Every argument the caller leaves out is zero, since most queries take none.
VstIntPtr dispatch (AEffect* effect, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

// The id is read as four characters, high byte first: bytes 0x41, 0x42, 0x43, 0x44 from the top
// down give "ABCD".
juce::String fourCC (int code)
{
    juce::String s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += (juce::juce_wchar) ((code >> shift) & 0xff);
    return s;
}

// A text field of fixed size that need not end in a zero.
juce::String fixedText (const char* text, size_t size)
{
    // strnlen stops at the end of the field when no zero byte is there, so a full field is read
    // without running past it.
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
        // The struct is zeroed so its fields stay zero when the plug-in does not answer.
        // "answered" records whether the call returned nonzero.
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
    // All input buses are listed before any output bus.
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
} // namespace

//==============================================================================
int printInfo (juce::AudioPluginInstance& plugin, const Options& options)
{
    // For a VST2 instance this is the plug-in's raw AEffect. Without it there is nothing to ask,
    // and the command fails with 1.
    auto* effect = static_cast<AEffect*> (plugin.getPlatformSpecificData());
    if (effect == nullptr)
        return 1;

    // The state is restored before any query, so parameter values, their texts and the program
    // name reflect it.
    if (juce::String error; options.has ("--state-in")
        && ! loadStateFile (plugin, juce::File::getCurrentWorkingDirectory().getChildFile (options.get ("--state-in")), error))
    {
        std::cerr << error << "\n";
        return 1;
    }

    // Each string is asked through effCanDo and its numeric answer is kept as is. In VST2, 1 means
    // yes, -1 means no and 0 means the plug-in does not know.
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
    // This is the name of program 0, whichever program is current.
    info->setProperty ("programName", dispatchString (effect, effGetProgramNameIndexed, 0));
    info->setProperty ("flags", (int) effect->flags);
    info->setProperty ("hasEditor", (effect->flags & effFlagsHasEditor) != 0);
    info->setProperty ("canReplacing", (effect->flags & effFlagsCanReplacing) != 0);
    info->setProperty ("programChunks", (effect->flags & effFlagsProgramChunks) != 0);
    info->setProperty ("isSynth", (effect->flags & effFlagsIsSynth) != 0);
    info->setProperty ("noSoundInStop", (effect->flags & effFlagsNoSoundInStop) != 0);
    info->setProperty ("canDoubleReplacing", (effect->flags & effFlagsCanDoubleReplacing) != 0);
    info->setProperty ("initialDelay", effect->initialDelay);
    // initialDelay comes from the raw struct and latency from the framework's hosting, so the two
    // can be compared.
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
        // The value is read through the effect's own getParameter, not through the framework's
        // parameter objects.
        p->setProperty ("value", effect->getParameter (effect, i));
        params.add (p.get());
    }
    info->setProperty ("parameters", params);

    if (options.has ("--json"))
    {
        std::cout << juce::JSON::toString (juce::var (info.get()), true) << std::endl;
        return 0;
    }

    // Arrays and objects are skipped here, the canDo object among them; the loops below print
    // those.
    for (const auto& prop : info->getProperties())
        if (! prop.value.isArray() && ! prop.value.isObject())
            std::cout << std::left << std::setw (20) << prop.name.toString() << prop.value.toString() << "\n";
    for (const auto& prop : canDoAnswers->getProperties())
        std::cout << "canDo " << std::left << std::setw (26) << prop.name.toString() << prop.value.toString() << "\n";
    // The array is found by a built name, such as "input" + "Pins" giving "inputPins".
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
    // Names and labels are padded to 28 columns; a longer text runs straight into the next column.
    for (const auto& p : params)
        std::cout << std::setw (4) << (int) p["index"] << "  " << std::setw (28) << p["name"].toString() << std::setw (28)
                  << p["label"].toString() << p["text"].toString() << "\n";
    return 0;
}
} // namespace orvikhost
