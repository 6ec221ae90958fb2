#include "FxUnitPresetFile.h"

#include "plugin/KwBoundedFileRead.h"
#include "plugin/KwPresetFolder.h"
#include "plugin/KwXmlGate.h"

#include <juce_data_structures/juce_data_structures.h>

#include <charconv>
#include <cmath>

namespace
{
const char* const controlSuffixes[] = { "_mainknob", "_modknob1_dep", "_modknob1_src", "_modknob2_dep",
                                        "_modknob2_src" };

juce::String knobPrefix (int knob)
{
    return "knobUnit" + juce::String (knob + 1);
}

juce::String buttonName (int knob)
{
    return "button" + juce::String (knob + 1);
}

const char* const mixPrefix = "sliderUnit";

// The mix's first attribute is "sliderUnit_slider"; its slots follow the knobs' pattern.
juce::String controlAttribute (const juce::String& prefix, int column)
{
    if (prefix == mixPrefix && column == 0)
        return juce::String (mixPrefix) + "_slider";
    return prefix + controlSuffixes[column];
}

void addControl (juce::ValueTree& tree, const juce::String& prefix, const FxUnitPresetFile::Control& control)
{
    const double columns[] = { control.value, control.slots[0].depth, control.slots[0].source,
                               control.slots[1].depth, control.slots[1].source };
    for (int column = 0; column < 5; ++column)
        tree.setProperty (controlAttribute (prefix, column), columns[column], nullptr);
}

// A strict reading of one attribute: present, a plain decimal number and nothing else. The
// number is read as written whatever the host set the process's locale to: under a locale with
// a decimal comma the C library's reader would stop at the point of "0.5".
bool readNumber (const juce::XmlElement& element, const juce::String& name, double& number)
{
    if (! element.hasAttribute (name))
        return false;
    const auto text = element.getStringAttribute (name).trim();
    if (text.isEmpty())
        return false;
    const auto utf8 = text.toStdString();
    const char* first = utf8.data();
    const char* const last = utf8.data() + utf8.size();
    if (*first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    double read = 0.0;
    const auto [end, error] = std::from_chars (first, last, read);
    if (error != std::errc() || end != last || ! std::isfinite (read))
        return false;
    number = read;
    return true;
}

class Reader
{
public:
    explicit Reader (const juce::XmlElement& e) : element (e) {}

    bool inRange (const juce::String& name, double low, double high, double& number)
    {
        if (! readNumber (element, name, number))
            return fail ("\"" + name + "\" is missing or not a number");
        if (number < low || number > high)
            return fail ("\"" + name + "\" is out of range");
        return true;
    }

    bool wholeNumber (const juce::String& name, int low, int high, int& number)
    {
        double value = 0.0;
        if (! inRange (name, low, high, value))
            return false;
        if (value != std::floor (value))
            return fail ("\"" + name + "\" is not a whole number");
        number = (int) value;
        return true;
    }

    bool control (const juce::String& prefix, FxUnitPresetFile::Control& control)
    {
        int firstSource = 0;
        int secondSource = 0;
        if (! (inRange (controlAttribute (prefix, 0), 0.0, 1.0, control.value)
               && inRange (controlAttribute (prefix, 1), 0.0, 1.0, control.slots[0].depth)
               && wholeNumber (controlAttribute (prefix, 2), 0, FxUnitPresetFile::maxSource, firstSource)
               && inRange (controlAttribute (prefix, 3), 0.0, 1.0, control.slots[1].depth)
               && wholeNumber (controlAttribute (prefix, 4), 0, FxUnitPresetFile::maxSource, secondSource)))
            return false;
        control.slots[0].source = firstSource;
        control.slots[1].source = secondSource;
        return true;
    }

    juce::String problem;

private:
    bool fail (const juce::String& why)
    {
        problem = why;
        return false;
    }

    const juce::XmlElement& element;
};

// A unit preset is one "kworvx" element; attributes of later versions are left out unread.
const KwXmlGate::Names& presetNames()
{
    static const auto& names = *[] {
        auto* made = new KwXmlGate::Names();
        made->rootTag = FxUnitPresetFile::rootTag;
        for (const auto& name : FxUnitPresetFile::attributeNames())
            made->attributes.insert (name.toStdString());
        return made;
    }();
    return names;
}

juce::Result refuse (const juce::String& why)
{
    return juce::Result::fail ("This is not a usable effect unit preset: " + why + ".");
}
} // namespace

juce::StringArray FxUnitPresetFile::attributeNames()
{
    juce::StringArray names { "fxindex" };
    for (int k = 0; k < 4; ++k)
    {
        for (int column = 0; column < 5; ++column)
            names.add (controlAttribute (knobPrefix (k), column));
        names.add (buttonName (k));
    }
    for (int column = 0; column < 5; ++column)
        names.add (controlAttribute (mixPrefix, column));
    names.add ("presetname");
    return names;
}

std::unique_ptr<juce::XmlElement> FxUnitPresetFile::toXml (const Values& values)
{
    // Through a value tree, so numbers are written as the framework writes stored values
    // ("1.0", "0.5"), the same form every earlier file has.
    juce::ValueTree tree (rootTag);
    tree.setProperty ("fxindex", values.fxIndex, nullptr);
    for (int k = 0; k < 4; ++k)
    {
        addControl (tree, knobPrefix (k), values.knobs[(size_t) k]);
        tree.setProperty (buttonName (k), values.buttons[(size_t) k] ? 1.0 : 0.0, nullptr);
    }
    addControl (tree, mixPrefix, values.mix);
    auto xml = tree.createXml();
    xml->setAttribute ("presetname", values.presetName);
    return xml;
}

juce::Result FxUnitPresetFile::write (const juce::File& file, const Values& values)
{
    // The framework's replace falls back to copying and deleting, which would take a folder too.
    if (file.isDirectory())
        return juce::Result::fail ("\"" + file.getFileName() + "\" is a folder.");
    if (KwPresetFolder::isWriteProtected (file))
        return juce::Result::fail ("\"" + file.getFileName() + "\" is read-only.");
    const auto xml = toXml (values);
    const auto text = xml->toString();

    // A hidden sibling takes the text first; only a complete copy replaces the old file.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    bool written = false;
    {
        juce::FileOutputStream out (temp.getFile());
        if (out.openedOk())
        {
            out.writeText (text, false, false, nullptr);
            out.flush();
            written = out.getStatus().wasOk();
        }
    }
    if (! written)
        return juce::Result::fail ("Could not write \"" + file.getFileName() + "\" in "
                                   + file.getParentDirectory().getFullPathName() + ".");
    // rename() swaps the complete file in at once; the old one stays until then.
    if (! temp.getFile().replaceFileIn (file))
        return juce::Result::fail ("Could not replace \"" + file.getFileName() + "\".");
    return juce::Result::ok();
}

juce::Result FxUnitPresetFile::read (const juce::File& file, Values& values)
{
    // A unit preset is a few hundred bytes; anything large is not one. The size is what the
    // read finds, not what the file claims: a link to a device claims nothing.
    juce::MemoryBlock bytes;
    switch (KwBoundedFileRead::readRegularFile (file, 64 * 1024, bytes))
    {
        case KwBoundedFileRead::ReadOutcome::read: break;
        case KwBoundedFileRead::ReadOutcome::missing:
            return juce::Result::fail ("The preset file \"" + file.getFileName() + "\" no longer exists.");
        case KwBoundedFileRead::ReadOutcome::notRegularFile: return refuse ("it is not a regular file");
        case KwBoundedFileRead::ReadOutcome::tooLarge: return refuse ("the file is far too large");
        case KwBoundedFileRead::ReadOutcome::failed:
            return juce::Result::fail ("The preset file \"" + file.getFileName() + "\" cannot be read.");
    }
    return parse (juce::MemoryInputStream (bytes, false).readEntireStreamAsString(), values);
}

juce::Result FxUnitPresetFile::parse (const juce::String& text, Values& values)
{
    juce::String problem;
    const auto xml = KwXmlGate::parse (text, false, presetNames(), &problem);
    if (xml == nullptr)
        return refuse (problem);
    if (! xml->hasTagName (rootTag))
        return refuse ("the file holds \"" + xml->getTagName() + "\", not \"" + rootTag + "\"");

    Values read;
    Reader reader (*xml);
    if (! reader.wholeNumber ("fxindex", 0, numTypes - 1, read.fxIndex))
        return refuse (reader.problem);
    for (int k = 0; k < 4; ++k)
    {
        double button = 0.0;
        if (! reader.control (knobPrefix (k), read.knobs[(size_t) k])
            || ! reader.inRange (buttonName (k), 0.0, 1.0, button))
            return refuse (reader.problem);
        read.buttons[(size_t) k] = button > 0.5;
    }
    if (! reader.control (mixPrefix, read.mix))
        return refuse (reader.problem);
    read.presetName = xml->getStringAttribute ("presetname");
    if (read.presetName.length() > KwXmlGate::maxNameLength)
        return refuse ("the preset name is longer than " + juce::String (KwXmlGate::maxNameLength) + " characters");

    values = read;
    return juce::Result::ok();
}

juce::File FxUnitPresetFile::withPresetExtension (const juce::File& chosen)
{
    if (chosen.getFileExtension().equalsIgnoreCase (extension))
        return chosen;
    return juce::File (chosen.getFullPathName() + extension);
}
