#pragma once

#include <juce_core/juce_core.h>

#include <array>

// One effect unit's settings as a ".kworvx" file: a single "kworvx" element whose attributes
// hold the type, each knob with its two modulation slots and its switch, the mix with its
// slots, and the preset's name. The file comes from outside (other machines, other versions,
// hand edits), so reading it checks every value before anything reaches a unit.
class FxUnitPresetFile
{
public:
    struct Slot
    {
        double depth = 0.5;
        double source = 0.0;
    };

    struct Control
    {
        double value = 0.0;
        std::array<Slot, 2> slots;
    };

    struct Values
    {
        int fxIndex = 0;
        std::array<Control, 4> knobs;
        std::array<bool, 4> buttons {};
        Control mix;
        juce::String presetName;
    };

    static constexpr const char* extension = ".kworvx";
    static constexpr const char* rootTag = "kworvx";
    static constexpr int numTypes = 23;
    static constexpr int maxSource = 10;

    // The 30 value attributes in file order, then "presetname".
    static juce::StringArray attributeNames();

    // The element as it is written: attributes in file order, numbers as the framework writes them.
    static std::unique_ptr<juce::XmlElement> toXml (const Values& values);

    // Writes the file, replacing an existing one only once the new text is completely on disk.
    // On failure the old file (if any) is untouched and the result says what went wrong.
    static juce::Result write (const juce::File& file, const Values& values);

    // Reads and checks a file. Anything but a complete, in-range unit preset is refused with a
    // message for the user, and `values` is left as it was.
    static juce::Result read (const juce::File& file, Values& values);
    static juce::Result parse (const juce::String& text, Values& values);

    // The name a save lands on: the chosen name with ".kworvx" appended unless it already ends
    // in it (in any case), so "Warm.txt" becomes "Warm.txt.kworvx".
    static juce::File withPresetExtension (const juce::File& chosen);
};
