// Feeds generated bad texts through every road on which outside text reaches the plug-in (host
// chunk, preset archive, pasted text, unit preset, settings file) and times each case. Not a
// test: run it by hand, best in the sanitizer build (bash scripts/fuzz.sh).
//
//   orvik_fuzz [--road chunk|archive|paste|unitpreset|settings|all] [--cases N] [--seed S]
//              [--limit-ms MS]
//
// Every case must finish within the limit, the plug-in must keep playing finite audio and
// saving a readable state; the summary per road goes to stdout, and the exit status is 1 when
// any case broke a rule.

#include "editor/KwPresetArchive.h"
#include "fxunit/FxUnitPresetFile.h"
#include "plugin/KwStateChunk.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <unistd.h>

namespace
{
// Builds bad texts from a valid one: damage at random places, and the shapes that take a reader's
// stack or time (nesting, floods of entities, attributes or elements, long values, huge sizes,
// document types), each at a random size around and far beyond the reader's bounds.
class CaseGenerator
{
public:
    CaseGenerator (juce::String validText, juce::int64 seed) : valid (std::move (validText)), random (seed) {}

    juce::String next()
    {
        switch (random.nextInt (12))
        {
            case 0:  return flipBytes (valid, 1 + random.nextInt (8));
            case 1:  return valid.substring (0, random.nextInt (valid.length() + 1));
            case 2:  return insert (repeated ("<a>", scale (200000)) + (random.nextBool() ? repeated ("</a>", scale (200000)) : ""));
            case 3:  return insert (repeated (pick ({ "&amp;", "&lt;", "&#65;", "&#x41;", "&quot;", "&bogus;", "&" }), scale (100000)));
            case 4:  return insertAttributes (scale (200000));
            case 5:  return insert (repeated ("<v n=\"1\"/>", scale (100000)));
            case 6:  return withLongValue (scale (2000000));
            case 7:  return insert ("<!--" + repeated ("x", 3 * 1024 * 1024 + random.nextInt (3 * 1024 * 1024)) + "-->");
            case 8:  return documentType() + valid;
            case 9:  return insert (tokenSoup (scale (20000)));
            case 10: return spliceSelf();
            default: return flipBytes (insert (tokenSoup (scale (200))), 1 + random.nextInt (4));
        }
    }

private:
    juce::String valid;
    juce::Random random;

    static juce::String repeated (const juce::String& s, int n) { return juce::String::repeatedString (s, n); }

    // Mostly small, sometimes around the bounds, sometimes far beyond them.
    int scale (int largest)
    {
        switch (random.nextInt (3))
        {
            case 0:  return 1 + random.nextInt (100);
            case 1:  return 1 + random.nextInt (10000);
            default: return 1 + random.nextInt (largest);
        }
    }

    juce::String pick (std::initializer_list<const char*> choices)
    {
        return *(choices.begin() + random.nextInt ((int) choices.size()));
    }

    // Just after the outer element's name, inside its content, or before it.
    juce::String insert (const juce::String& piece)
    {
        // The outer element's '<': past the header and any declaration.
        int open = valid.indexOfChar ('<');
        while (open >= 0 && (valid[open + 1] == '?' || valid[open + 1] == '!'))
            open = valid.indexOfChar (open + 1, '<');
        const int tagEnd = valid.indexOfAnyOf (" />", open + 1);
        switch (random.nextInt (3))
        {
            case 0:  return piece + valid;
            case 1:  return valid.substring (0, tagEnd) + " " + piece + valid.substring (tagEnd);
            default:
            {
                const auto closing = valid.lastIndexOf ("/>");
                if (closing < 0)
                    return valid.substring (0, valid.lastIndexOf ("</")) + piece + valid.substring (valid.lastIndexOf ("</"));
                const auto tag = valid.substring (open + 1, tagEnd);
                return valid.substring (0, closing) + ">" + piece + "</" + tag + ">";
            }
        }
    }

    juce::String insertAttributes (int count)
    {
        // Built in a stream: appending to a string one piece at a time is itself quadratic.
        juce::MemoryOutputStream attributes;
        for (int i = 0; i < count; ++i)
            attributes << "x" << i << "=\"" << random.nextInt (100) << "\" ";
        return insert (attributes.toUTF8());
    }

    juce::String withLongValue (int length)
    {
        const auto name = pick ({ "presetName", "presetname", "val", "lastPresetFolder", "fxOrder1" });
        return insert (juce::String (name) + "=\"" + repeated (pick ({ "n", "/", "&amp;", "\xc3\xa9" }), length) + "\" ");
    }

    juce::String documentType()
    {
        // Entities that expand to a thousand times their size per level, and an outside file.
        return pick ({ "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>",
                       "<!DOCTYPE r SYSTEM \"/dev/zero\">", "<!doctype r>", "<!DOCTYPE r [<!ENTITY e SYSTEM \"/etc/passwd\">]>" });
    }

    juce::String tokenSoup (int count)
    {
        static const char* const tokens[] = { "<", ">", "/>", "</", "\"", "'", "=", "&", ";", "<!--", "-->", "<![CDATA[",
                                              "]]>", "<?", "?>", "a", " ", "\r\n", "&#0;", "&#xFFFFFFFF;", "\xff", "\xc3" };
        juce::MemoryOutputStream soup;
        for (int i = 0; i < count; ++i)
            soup << tokens[random.nextInt ((int) std::size (tokens))];
        return soup.toUTF8();
    }

    juce::String spliceSelf()
    {
        const int a = random.nextInt (valid.length() + 1), b = random.nextInt (valid.length() + 1);
        return valid.substring (0, juce::jmax (a, b)) + valid.substring (juce::jmin (a, b));
    }

    juce::String flipBytes (const juce::String& text, int flips)
    {
        juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        for (int i = 0; i < flips && bytes.getSize() > 0; ++i)
            bytes[random.nextInt ((int) bytes.getSize())] ^= (char) (1 << random.nextInt (8));
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    }
};

struct Summary
{
    int cases = 0, accepted = 0, slow = 0, broken = 0;
    double worstMs = 0.0, totalMs = 0.0;
};

bool playsFinite (Vuvozir2AudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (3, 256);
    juce::Random random (1);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

bool savesReadableState (Vuvozir2AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto xml = KwStateChunk::read (block.getData(), (int) block.getSize());
    return xml != nullptr && xml->getNumAttributes() == 626;
}

juce::String stateText (Vuvozir2AudioProcessor& p, bool singleLine)
{
    juce::XmlElement state (p.stateTag);
    p.saveStateToXML (state);
    return singleLine ? state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : state.toString();
}

// A state element that passed its road, applied as the road's own consumer applies it.
bool applyIfState (Vuvozir2AudioProcessor& p, std::unique_ptr<juce::XmlElement> xml)
{
    if (xml == nullptr || ! xml->hasTagName (p.stateTag))
        return false;
    p.loadStateFromXML (xml.get(), false);
    return true;
}

struct Road
{
    juce::String validText;
    // Stages one case (files written, envelopes built: not timed) and returns the road's own work,
    // which is timed and answers whether the road took the text.
    std::function<std::function<bool()> (const juce::String&)> stage;
};

std::map<juce::String, Road> makeRoads (Vuvozir2AudioProcessor& p, const juce::File& work)
{
    std::map<juce::String, Road> roads;
    roads["chunk"] = { stateText (p, true), [&p] (const juce::String& text)
                       {
                           auto block = std::make_shared<juce::MemoryOutputStream>();
                           block->writeInt (0x21324356);
                           block->writeInt ((int) text.getNumBytesAsUTF8());
                           *block << text;
                           block->writeByte (0);
                           return std::function<bool()> ([&p, block]
                           {
                               p.setStateInformation (block->getData(), (int) block->getDataSize());
                               return p.presetNameValue.toString() != "Fuzz";
                           });
                       } };
    roads["archive"] = { stateText (p, false), [&p, work] (const juce::String& text)
                         {
                             const auto archive = work.getChildFile ("case.zip");
                             archive.deleteFile();
                             juce::ZipFile::Builder builder;
                             builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true),
                                               1, "case.kwpreset", juce::Time::getCurrentTime());
                             {
                                 juce::FileOutputStream out (archive);
                                 builder.writeToStream (out, nullptr);
                             }
                             return std::function<bool()> ([&p, archive] { return applyIfState (p, KwPresetArchive::read (archive)); });
                         } };
    roads["paste"] = { stateText (p, false), [&p] (const juce::String& text)
                       { return std::function<bool()> ([&p, text] { return applyIfState (p, KwStateChunk::parseStateText (text)); }); } };

    FxUnitPresetFile::Values unit;
    unit.presetName = "Unit";
    roads["unitpreset"] = { FxUnitPresetFile::toXml (unit)->toString(), [work] (const juce::String& text)
                            {
                                const auto file = work.getChildFile ("case.kworvx");
                                file.replaceWithText (text);
                                return std::function<bool()> ([file]
                                {
                                    FxUnitPresetFile::Values values;
                                    return FxUnitPresetFile::read (file, values).wasOk();
                                });
                            } };

    juce::PropertiesFile settings (PluginSettingState::getSettingFileOptions());
    settings.setValue ("presetLocation", work.getFullPathName());
    settings.setValue ("window_width", 1000);
    settings.setValue ("window_scalefactor", 1.5);
    const auto settingsXml = settings.createXml ("PROPERTIES");
    roads["settings"] = { settingsXml->toString(), [] (const juce::String& text)
                          {
                              const auto file = PluginSettingState::getSettingFile();
                              file.getParentDirectory().deleteRecursively();
                              file.getParentDirectory().createDirectory();
                              file.replaceWithText (text);
                              return std::function<bool()> ([]
                              {
                                  PluginSettingState state;
                                  state.readSettingFile();
                                  state.updateAndSaveSettingFile();
                                  return state.windowWidth == 1000;
                              });
                          } };
    return roads;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    auto option = [&args] (const char* name, const juce::String& fallback)
    {
        const int i = args.indexOf (name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const auto roadName = option ("--road", "all");
    const int cases = option ("--cases", "1000").getIntValue();
    const auto seed = option ("--seed", "30").getLargeIntValue();
    const double limitMs = option ("--limit-ms", "1000").getDoubleValue();

    // Settings files and default folders go to a home of the run's own.
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvik-fuzz-" + juce::String ((int) ::getpid()), {});
    work.createDirectory();
    ::setenv ("HOME", work.getFullPathName().toRawUTF8(), 1);

    Vuvozir2AudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    const auto roads = makeRoads (processor, work);

    bool allGood = true;
    for (const auto& [name, road] : roads)
    {
        if (roadName != "all" && roadName != name)
            continue;
        CaseGenerator generator (road.validText, seed);
        Summary summary;
        for (int n = 0; n < cases; ++n)
        {
            const auto text = generator.next();
            // A marker name: a chunk that loads replaces it.
            processor.presetNameValue = juce::String ("Fuzz");
            const auto runCase = road.stage (text);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            summary.accepted += runCase() ? 1 : 0;
            const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
            ++summary.cases;
            summary.totalMs += ms;
            summary.worstMs = juce::jmax (summary.worstMs, ms);
            if (ms > limitMs)
            {
                ++summary.slow;
                std::cout << name << " case " << n << " took " << ms << " ms (" << text.getNumBytesAsUTF8() << " bytes)\n";
            }
            if (! playsFinite (processor) || ! savesReadableState (processor))
            {
                ++summary.broken;
                std::cout << name << " case " << n << " left the plug-in unable to play or save\n";
            }
        }
        std::cout << name << ": " << summary.cases << " cases, " << summary.accepted << " taken, worst "
                  << juce::String (summary.worstMs, 1) << " ms, mean " << juce::String (summary.totalMs / juce::jmax (1, summary.cases), 2)
                  << " ms, " << summary.slow << " over " << limitMs << " ms, " << summary.broken << " broken" << std::endl;
        allGood = allGood && summary.slow == 0 && summary.broken == 0;
    }

    processor.releaseResources();
    work.deleteRecursively();
    return allGood ? 0 : 1;
}
