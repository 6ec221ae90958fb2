// Feeds generated bad texts through every road on which outside text reaches the plug-in (host
// chunk, preset archive, pasted text, unit preset, settings file) and times each case. Not a
// test: run it by hand, best in the sanitizer build (bash scripts/fuzz.sh).
//
//   orvik_fuzz [--road chunk|archive|paste|unitpreset|settings|all] [--cases N] [--first N]
//              [--seed S] [--limit-ms MS] [--save FOLDER]
//
// Every case must finish within the limit; a text the road refuses leaves everything as it was,
// one it takes leaves only values the plug-in can trust, and the plug-in keeps playing finite
// audio and saving a readable state. Each case that breaks a rule is printed (and its text kept
// in FOLDER with --save); the summary per road goes to stdout. Exit status 1 when any case broke
// a rule, 3 when one hung (over a minute, or 30 times the limit: the run stops there). Case n of
// a seed is the same text whatever ran before it: --first n --cases 1 makes it again.

#include "fxunit/FxUnitPresetFile.h"
#include "plugin/KwPresetArchive.h"
#include "plugin/KwStateChunk.h"
#include "plugin/KwXmlGate.h"
#include "plugin/PluginProcessor.h"
#include "plugin/UiStateText.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <unistd.h>

namespace
{
// The framework's generator gives nearly the same first numbers for nearby seeds: each case's
// seed is mixed from the run's seed and its number.
juce::int64 caseSeed (juce::int64 seed, int caseNumber)
{
    auto x = (juce::uint64) seed * 0x9e3779b97f4a7c15ull + (juce::uint64) caseNumber;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return (juce::int64) (x ^ (x >> 31));
}

// Builds bad texts from a valid one: damage at random places, values a reader must not trust
// (NaN, infinities, huge numbers, wrong types, indices and enums out of range), attributes and
// elements missing or doubled, and the shapes that take a reader's stack or time (nesting,
// floods of entities, attributes or elements, long values, huge sizes, document types), each at
// a random size around and far beyond the reader's bounds. Case n depends only on the seed and
// n, so one case can be made again alone (--first n --cases 1).
class CaseGenerator
{
public:
    CaseGenerator (juce::String validText, juce::int64 seedToUse) : valid (std::move (validText)), seed (seedToUse)
    {
        findAttributes();
        findChildElements();
    }

    juce::String make (int caseNumber)
    {
        random.setSeed (caseSeed (seed, caseNumber));
        switch (random.nextInt (18))
        {
            case 0:  return flipBytes (valid, 1 + random.nextInt (8));
            case 1:  return valid.substring (0, random.nextInt (valid.length() + 1));
            case 2:
            {
                // One random draw per statement: the order of a call's arguments differs between compilers.
                const auto opened = repeated ("<a>", scale (200000));
                return insert (opened + (random.nextBool() ? repeated ("</a>", scale (200000)) : ""));
            }
            case 3:
            {
                const auto entity = pick ({ "&amp;", "&lt;", "&#65;", "&#x41;", "&quot;", "&bogus;", "&" });
                return insert (repeated (entity, scale (100000)));
            }
            case 4:  return insertAttributes (scale (200000));
            case 5:  return insert (repeated ("<v n=\"1\"/>", scale (100000)));
            case 6:  return withLongValue (scale (2000000));
            case 7:  return insert ("<!--" + repeated ("x", 3 * 1024 * 1024 + random.nextInt (3 * 1024 * 1024)) + "-->");
            case 8:  return documentType() + valid;
            case 9:  return insert (tokenSoup (scale (20000)));
            case 10: return spliceSelf();
            case 11:
            {
                const auto soup = insert (tokenSoup (scale (200)));
                return flipBytes (soup, 1 + random.nextInt (4));
            }
            case 12: return withBadValues (1 + random.nextInt (random.nextBool() ? 4 : juce::jmax (1, attributes.size())));
            case 13: return withoutAttributes (1 + random.nextInt (juce::jmax (1, attributes.size())));
            case 14: return withDoubledAttribute();
            case 15: return withChildElementsChanged();
            case 16: return withOuterTagRenamed();
            default:
            {
                const auto withValues = withBadValues (1 + random.nextInt (8));
                return flipBytes (withValues, random.nextInt (3));
            }
        }
    }

private:
    struct Span
    {
        int start, end;
    };

    juce::String valid;
    juce::int64 seed;
    juce::Random random;
    // Of every attribute of the valid text: the name (start to '='), and its value between the quotes.
    juce::Array<Span> attributeNames, attributes;
    // Every element inside the outer one, from its '<' past its "/>".
    juce::Array<Span> childElements;

    static juce::String repeated (const juce::String& s, int n) { return juce::String::repeatedString (s, n); }

    static bool isNameCharacter (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    void findAttributes()
    {
        for (int i = valid.indexOf ("=\""); i > 0; i = valid.indexOf (i + 1, "=\""))
        {
            int nameStart = i;
            while (nameStart > 0 && isNameCharacter (valid[nameStart - 1]))
                --nameStart;
            const int valueEnd = valid.indexOfChar (i + 2, '"');
            // Not inside the header.
            if (valueEnd < 0 || nameStart == i || valid.substring (0, i).lastIndexOf ("<?") > valid.substring (0, i).lastIndexOf ("?>"))
                continue;
            attributeNames.add ({ nameStart, i });
            attributes.add ({ i + 2, valueEnd });
        }
    }

    void findChildElements()
    {
        const int outer = outerElementStart();
        for (int i = valid.indexOfChar (outer + 1, '<'); i > 0; i = valid.indexOfChar (i + 1, '<'))
        {
            const int end = valid.indexOf (i, "/>");
            if (end > i && valid[i + 1] != '/' && valid.substring (i + 1, end).indexOfChar ('<') < 0)
                childElements.add ({ i, end + 2 });
        }
    }

    int outerElementStart() const
    {
        // The outer element's '<': past the header and any declaration.
        int open = valid.indexOfChar ('<');
        while (open >= 0 && (valid[open + 1] == '?' || valid[open + 1] == '!'))
            open = valid.indexOfChar (open + 1, '<');
        return open;
    }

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
        const int open = outerElementStart();
        const int tagEnd = valid.indexOfAnyOf (" />", open + 1);
        switch (random.nextInt (3))
        {
            case 0:  return piece + valid;
            case 1:  return valid.substring (0, tagEnd) + " " + piece + valid.substring (tagEnd);
            default:
            {
                const auto closing = valid.lastIndexOf ("/>");
                if (closing < 0 || childElements.size() > 0)
                    return valid.substring (0, valid.lastIndexOf ("</")) + piece + valid.substring (valid.lastIndexOf ("</"));
                const auto tag = valid.substring (open + 1, tagEnd);
                return valid.substring (0, closing) + ">" + piece + "</" + tag + ">";
            }
        }
    }

    juce::String insertAttributes (int count)
    {
        // Built in a stream: appending to a string one piece at a time is itself quadratic.
        juce::MemoryOutputStream attributeText;
        for (int i = 0; i < count; ++i)
            attributeText << "x" << i << "=\"" << random.nextInt (100) << "\" ";
        return insert (attributeText.toUTF8());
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

    // A value no reader may take as it is: not a number, not finite, beyond any range, of the
    // wrong type or shape, or an index or choice past the end.
    juce::String badValue()
    {
        static const char* const values[] = {
            "nan", "-nan", "NaN", "inf", "-inf", "Infinity", "1e308", "-1e308", "1e39", "3.5e38", "-3.5e38", "1e-320",
            "-1", "-0", "2", "1.0000001", "-0.0000001", "99999999999999999999", "2147483647", "2147483648", "-2147483649",
            "4294967296", "", " ", "abc", "0x10", "0x1p-1", "1,5", "1e", "--1", "+1", "1 2", ".", "1.5.5", "true", "no",
            "5_5_5_5_5", "0_1_2_3_4_5", "4_3_2_1_0", "0_0_0_0_0", "-1_0_1_2_3", "9_9_9_9_9", "0_1_2_3", "1_1_1_1_1_1",
            "_", "____", "0__1_2_3_4", "2147483648_0_1_2_3", "1_1_1_1", "1_0_0", "9_9_9_9_9_9_9_9", "-1_-1_-1_-1",
            "../../../../etc/passwd", "/dev/zero", "/proc/self/mem", "~", "C:\\Presets", "\\\\server\\share", "//", "/./../.",
            "&lt;VUVOZIR2/&gt;", "&#0;", "&#x7FFFFFFF;", "\xed\xa0\x80", "\xef\xbf\xbf", "\xc0\xaf",
        };
        switch (random.nextInt (6))
        {
            case 0:  return juce::String (random.nextInt64());
            case 1:
            {
                const auto mantissa = random.nextDouble() - 0.5;
                return juce::String (mantissa * std::pow (10.0, random.nextInt (700) - 350));
            }
            case 2:  return juce::String (random.nextInt (64) - 16);
            case 3:  return "1" + repeated ("0", random.nextInt (4000));
            default: return values[random.nextInt ((int) std::size (values))];
        }
    }

    // The valid text with the chosen spans replaced by what `replace` makes of each.
    juce::String replaceSpans (juce::Array<Span> spans, const std::function<juce::String (const Span&)>& replace)
    {
        std::sort (spans.begin(), spans.end(), [] (const Span& a, const Span& b) { return a.start < b.start; });
        juce::MemoryOutputStream out;
        int done = 0;
        for (const auto& span : spans)
        {
            if (span.start < done)
                continue;
            out << valid.substring (done, span.start) << replace (span);
            done = span.end;
        }
        out << valid.substring (done);
        return out.toUTF8();
    }

    juce::Array<int> pickIndices (int count, int of)
    {
        juce::Array<int> chosen;
        for (int i = 0; i < count && of > 0; ++i)
            chosen.addIfNotAlreadyThere (random.nextInt (of));
        return chosen;
    }

    juce::String withBadValues (int count)
    {
        juce::Array<Span> spans;
        for (const int i : pickIndices (count, attributes.size()))
            spans.add (attributes[i]);
        return replaceSpans (spans, [this] (const Span&) { return badValue(); });
    }

    // Whole attributes gone: a reader must fall back to defaults or refuse.
    juce::String withoutAttributes (int count)
    {
        juce::Array<Span> spans;
        for (const int i : pickIndices (count, attributes.size()))
            spans.add ({ attributeNames[i].start, attributes[i].end + 1 });
        return replaceSpans (spans, [] (const Span&) { return juce::String(); });
    }

    // The same name twice, a bad value first or last.
    juce::String withDoubledAttribute()
    {
        if (attributes.isEmpty())
            return valid;
        const int i = random.nextInt (attributes.size());
        const auto name = valid.substring (attributeNames[i].start, attributeNames[i].end);
        const auto original = valid.substring (attributeNames[i].start, attributes[i].end + 1);
        const auto doubled = name + "=\"" + badValue() + "\"";
        juce::Array<Span> spans;
        spans.add ({ attributeNames[i].start, attributes[i].end + 1 });
        return replaceSpans (spans, [&] (const Span&) { return random.nextBool() ? doubled + " " + original : original + " " + doubled; });
    }

    // Children dropped, doubled or repeated many times; a text without children gets its outer
    // element twice.
    juce::String withChildElementsChanged()
    {
        if (childElements.isEmpty())
        {
            const int open = outerElementStart();
            return valid + valid.substring (open);
        }
        juce::Array<Span> spans;
        for (const int i : pickIndices (1 + random.nextInt (childElements.size()), childElements.size()))
            spans.add (childElements[i]);
        const int mode = random.nextInt (3);
        const int times = mode == 2 ? scale (10000) : 2;
        return replaceSpans (spans, [&] (const Span& span)
                             { return mode == 0 ? juce::String() : repeated (valid.substring (span.start, span.end), times); });
    }

    juce::String withOuterTagRenamed()
    {
        const int open = outerElementStart();
        const int tagEnd = valid.indexOfAnyOf (" />", open + 1);
        const auto tag = valid.substring (open + 1, tagEnd);
        auto renamed = pick ({ "VUVOZIR2", "kworvx", "PROPERTIES", "VALUE", "a" });
        if (renamed == tag)
            renamed = tag.toLowerCase();
        auto text = valid.substring (0, open + 1) + renamed + valid.substring (tagEnd);
        return text.replace ("</" + tag + ">", "</" + renamed + ">");
    }
};

struct Summary
{
    int cases = 0, accepted = 0, slow = 0, broken = 0, worstCase = 0;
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

// The framework's comparison hands the C library a null pointer for an empty block.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

juce::MemoryBlock chunkOf (Vuvozir2AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

bool savesReadableState (Vuvozir2AudioProcessor& p)
{
    const auto block = chunkOf (p);
    const auto xml = KwStateChunk::read (block.getData(), (int) block.getSize());
    return xml != nullptr && xml->getNumAttributes() == 626;
}

juce::String stateText (Vuvozir2AudioProcessor& p, bool singleLine)
{
    juce::XmlElement state (p.stateTag);
    p.saveStateToXML (state);
    return singleLine ? state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : state.toString();
}

// What a state that got through may hold: every parameter finite and in its range, the texts of
// the window in the shapes it trusts, a name of bounded length. Empty when all hold.
juce::String stateProblems (Vuvozir2AudioProcessor& p)
{
    using namespace kw::uistate;
    for (int i = 0; i < p.paramProfile.paramIds.size(); ++i)
    {
        const auto& id = p.paramProfile.paramIds.getReference (i);
        const auto* raw = p.getValueTreeState()->getRawParameterValue (id);
        const auto& range = p.paramProfile.paramRanges.getReference (i);
        if (raw == nullptr || ! std::isfinite (raw->load()) || raw->load() < range.start || raw->load() > range.end)
            return "parameter " + id + " holds " + juce::String (raw == nullptr ? 0.0f : raw->load());
    }
    for (int band = 0; band < 3; ++band)
    {
        UnitOrder order;
        if (! parseUnitOrder (p.getFxOrder (band), order))
            return "unit order \"" + p.getFxOrder (band) + "\"";
        if (! isHideStatesText (p.getFxHideStates (band)))
            return "minimised units \"" + p.getFxHideStates (band) + "\"";
        if (! std::isfinite (p.getViewPos (band)) || p.getViewPos (band) < 0.0 || p.getViewPos (band) > p.maxViewPos)
            return "view position " + juce::String (p.getViewPos (band));
    }
    const auto locks = p.getUiStateTree().getProperty ("lockStates").toString();
    if (locks != lockText (lockFlags (locks)))
        return "locks \"" + locks + "\"";
    if (p.presetNameValue.toString().length() > KwXmlGate::maxNameLength)
        return "a preset name of " + juce::String (p.presetNameValue.toString().length()) + " characters";
    return {};
}

// A state element that passed its road, applied as the road's own consumer applies it.
bool applyIfState (Vuvozir2AudioProcessor& p, std::unique_ptr<juce::XmlElement> xml)
{
    if (xml == nullptr || ! xml->hasTagName (p.stateTag))
        return false;
    p.loadStateFromXML (xml.get(), false);
    return true;
}

// A valid archive of `text`; from `damage`, what a disk, a download or a hand makes of its bytes.
juce::MemoryBlock archiveOf (const juce::String& text, int entries = 1)
{
    juce::ZipFile::Builder builder;
    // Entries past the first are small: what matters is the size of the directory.
    for (int i = 0; i < entries; ++i)
        builder.addEntry (i == 0 ? new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true)
                                 : new juce::MemoryInputStream ("<a/>", 4, false),
                          i == 0 ? 1 : 0, i == 0 ? "case.kwpreset" : "more" + juce::String (i) + ".kwpreset",
                          juce::Time::getCurrentTime());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

juce::MemoryBlock damagedArchive (const juce::String& validText, juce::Random& random)
{
    auto bytes = archiveOf (validText, random.nextInt (8) == 0 ? 1 + random.nextInt (3000) : 1);
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    const auto size = (int) bytes.getSize();
    // The directory at the end holds the sizes and offsets a reader believes.
    auto place = [&] { return random.nextBool() ? random.nextInt (size) : juce::jmax (0, size - 1 - random.nextInt (juce::jmin (size, 120))); };
    switch (random.nextInt (5))
    {
        case 0:
            for (int i = 1 + random.nextInt (16); --i >= 0;)
                data[place()] ^= (juce::uint8) (1 << random.nextInt (8));
            break;
        case 1:
            bytes.setSize ((size_t) random.nextInt (size), false);
            break;
        case 2:
        {
            static const juce::uint32 extremes[] = { 0xffffffffu, 0x7fffffffu, 0x80000000u, 0u, 0xfffffff0u, 0x10000u };
            for (int i = 1 + random.nextInt (4); --i >= 0;)
            {
                const int at = juce::jmin (place(), size - 4);
                const auto value = extremes[random.nextInt ((int) std::size (extremes))];
                std::memcpy (data + at, &value, random.nextBool() ? 4 : 2);
            }
            break;
        }
        case 3:
        {
            juce::MemoryBlock junk ((size_t) random.nextInt (70000));
            for (size_t i = 0; i < junk.getSize(); ++i)
                junk[i] = (char) random.nextInt (256);
            if (random.nextBool())
                bytes.append (junk.getData(), junk.getSize());
            else
                bytes.insert (junk.getData(), junk.getSize(), (size_t) random.nextInt (size));
            break;
        }
        default:
            // Nothing but damage to the compressed data.
            for (int i = 1 + random.nextInt (64); --i >= 0;)
                data[30 + random.nextInt (juce::jmax (1, size / 2))] = (juce::uint8) random.nextInt (256);
            break;
    }
    return bytes;
}

struct Road
{
    juce::String validText;
    // Stages one case (files written, envelopes built: not timed) and returns the road's own work,
    // which is timed and answers whether the road took the text.
    std::function<std::function<bool()> (const juce::String&, juce::Random&)> stage;
    // After the timed work: what is wrong with the outcome given whether it was taken (empty
    // when nothing is).
    std::function<juce::String (bool taken)> verify;
};

std::map<juce::String, Road> makeRoads (Vuvozir2AudioProcessor& p, const juce::File& work)
{
    std::map<juce::String, Road> roads;

    // The three state roads: a refused text leaves the state as it was, a taken one leaves only
    // values the plug-in can trust.
    auto before = std::make_shared<juce::MemoryBlock>();
    auto stageState = [&p, before] (std::function<bool()> roadWork)
    {
        *before = chunkOf (p);
        return roadWork;
    };
    auto verifyState = [&p, before] (bool taken) -> juce::String
    {
        if (! taken)
            return sameBytes (chunkOf (p), *before) ? juce::String() : "refused, but the state changed";
        return stateProblems (p);
    };

    roads["chunk"] = { stateText (p, true), [&p, stageState] (const juce::String& text, juce::Random&)
                       {
                           auto block = std::make_shared<juce::MemoryOutputStream>();
                           block->writeInt (0x21324356);
                           block->writeInt ((int) text.getNumBytesAsUTF8());
                           *block << text;
                           block->writeByte (0);
                           return stageState ([&p, block]
                           {
                               p.setStateInformation (block->getData(), (int) block->getDataSize());
                               return p.presetNameValue.toString() != "Fuzz";
                           });
                       }, verifyState };
    roads["archive"] = { stateText (p, false), [&p, work, stageState] (const juce::String& text, juce::Random& random)
                         {
                             const auto archive = work.getChildFile ("case.zip");
                             // Now and then the archive itself is damaged rather than the text in it.
                             const auto bytes = random.nextInt (3) == 0 ? damagedArchive (stateText (p, false), random) : archiveOf (text);
                             archive.replaceWithData (bytes.getData(), bytes.getSize());
                             return stageState ([&p, archive] { return applyIfState (p, KwPresetArchive::read (archive)); });
                         }, verifyState };
    roads["paste"] = { stateText (p, false), [&p, stageState] (const juce::String& text, juce::Random&)
                       { return stageState ([&p, text] { return applyIfState (p, KwStateChunk::parseStateText (text)); }); },
                       verifyState };

    // A unit preset that is refused leaves the values it was to fill as they were; one that is
    // taken holds only values in range.
    struct UnitCase
    {
        FxUnitPresetFile::Values values;
        juce::Result result = juce::Result::ok();
    };
    auto unitCase = std::make_shared<UnitCase>();
    FxUnitPresetFile::Values unit;
    unit.presetName = "Unit";
    roads["unitpreset"] = { FxUnitPresetFile::toXml (unit)->toString(), [work, unitCase] (const juce::String& text, juce::Random&)
                            {
                                const auto file = work.getChildFile ("case.kworvx");
                                file.replaceWithText (text);
                                *unitCase = {};
                                unitCase->values.fxIndex = 3;
                                unitCase->values.presetName = "Kept";
                                return std::function<bool()> ([file, unitCase]
                                {
                                    unitCase->result = FxUnitPresetFile::read (file, unitCase->values);
                                    return unitCase->result.wasOk();
                                });
                            },
                            [unitCase] (bool taken) -> juce::String
                            {
                                const auto& v = unitCase->values;
                                if (! taken)
                                {
                                    if (! unitCase->result.getErrorMessage().startsWith ("This is not a usable effect unit preset: "))
                                        return "refused with \"" + unitCase->result.getErrorMessage() + "\"";
                                    return v.fxIndex == 3 && v.presetName == "Kept" ? juce::String() : "refused, but the values changed";
                                }
                                auto inRange = [] (const FxUnitPresetFile::Control& c)
                                {
                                    auto zeroToOne = [] (double x) { return std::isfinite (x) && x >= 0.0 && x <= 1.0; };
                                    auto source = [] (double x) { return x == std::floor (x) && x >= 0.0 && x <= FxUnitPresetFile::maxSource; };
                                    return zeroToOne (c.value) && zeroToOne (c.slots[0].depth) && zeroToOne (c.slots[1].depth) && source (c.slots[0].source)
                                           && source (c.slots[1].source);
                                };
                                bool good = v.fxIndex >= 0 && v.fxIndex < FxUnitPresetFile::numTypes && inRange (v.mix)
                                            && v.presetName.length() <= KwXmlGate::maxNameLength;
                                for (const auto& knob : v.knobs)
                                    good = good && inRange (knob);
                                return good ? juce::String() : "took values out of range";
                            } };

    // A settings file that is refused is set aside whole and the defaults hold; one that is taken
    // gives a scale in range. Either way the file saved after is one the next instance reads.
    struct SettingsCase
    {
        juce::MemoryBlock text;
        int width = 0;
        float scale = 0.0f;
        juce::String location;
    };
    auto settingsCase = std::make_shared<SettingsCase>();
    juce::PropertiesFile settings (PluginSettingState::getSettingFileOptions());
    settings.setValue ("presetLocation", work.getFullPathName());
    settings.setValue ("window_width", 1000);
    settings.setValue ("window_scalefactor", 1.5);
    const auto settingsXml = settings.createXml ("PROPERTIES");
    const auto settingFile = PluginSettingState::getSettingFile();
    const auto aside = settingFile.getSiblingFile (settingFile.getFileName() + ".damaged");
    roads["settings"] = { settingsXml->toString(), [settingFile, aside, settingsCase] (const juce::String& text, juce::Random&)
                          {
                              settingFile.getParentDirectory().deleteRecursively();
                              settingFile.getParentDirectory().createDirectory();
                              settingFile.replaceWithText (text);
                              // The framework's load appends to what the block holds.
                              settingsCase->text.reset();
                              settingFile.loadFileAsData (settingsCase->text);
                              return std::function<bool()> ([aside, settingsCase]
                              {
                                  PluginSettingState state;
                                  state.readSettingFile();
                                  state.updateAndSaveSettingFile();
                                  settingsCase->width = state.windowWidth;
                                  settingsCase->scale = state.windowScaleFactor;
                                  settingsCase->location = state.presetLocationValue.toString();
                                  return ! aside.exists();
                              });
                          },
                          [settingFile, aside, settingsCase] (bool taken) -> juce::String
                          {
                              if (! taken)
                              {
                                  juce::MemoryBlock setAside;
                                  if (! aside.loadFileAsData (setAside) || ! sameBytes (setAside, settingsCase->text))
                                      return "refused, but not set aside whole";
                                  if (settingsCase->width != 838 || settingsCase->scale != 1.0f
                                      || settingsCase->location != PluginSettingState::getDefaultPresetFolder().getFullPathName())
                                      return "refused, but the defaults do not hold";
                              }
                              else if (! (settingsCase->scale >= PluginSettingState::minScaleFactor
                                          && settingsCase->scale <= PluginSettingState::maxScaleFactor))
                                  return "took a scale of " + juce::String (settingsCase->scale);
                              aside.deleteFile();
                              {
                                  PluginSettingState again;
                                  again.readSettingFile();
                              }
                              return aside.exists() ? "the file saved after is not readable" : juce::String();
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
    const int first = option ("--first", "0").getIntValue();
    const auto seed = option ("--seed", "30").getLargeIntValue();
    const double limitMs = option ("--limit-ms", "1000").getDoubleValue();
    const juce::File saveFolder (juce::File::getCurrentWorkingDirectory().getChildFile (option ("--save", {})));
    const bool save = args.contains ("--save");

    // Settings files and default folders go to a home of the run's own.
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("orvik-fuzz-" + juce::String ((int) ::getpid()), {});
    work.createDirectory();
    ::setenv ("HOME", work.getFullPathName().toRawUTF8(), 1);

    Vuvozir2AudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    const auto roads = makeRoads (processor, work);

    // A case that hangs never comes back to be counted: a watchdog names it, keeps its text and
    // ends the run.
    std::atomic<double> caseStart { 0.0 };
    std::atomic<bool> finished { false };
    juce::String currentName, currentText;
    int currentCase = 0;
    juce::CriticalSection currentLock;
    std::thread watchdog ([&]
    {
        const double hangMs = juce::jmax (60000.0, 30.0 * limitMs);
        while (! finished.load())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (250));
            const auto started = caseStart.load();
            if (started > 0.0 && juce::Time::getMillisecondCounterHiRes() - started > hangMs)
            {
                const juce::ScopedLock lock (currentLock);
                std::cout << currentName << " case " << currentCase << " (" << currentText.getNumBytesAsUTF8()
                          << " bytes): hangs, over " << hangMs / 1000.0 << " s" << std::endl;
                if (save)
                {
                    saveFolder.createDirectory();
                    saveFolder.getChildFile (currentName + "-" + juce::String (seed) + "-" + juce::String (currentCase) + ".txt")
                        .replaceWithText (currentText);
                }
                std::_Exit (3);
            }
        }
    });

    bool allGood = true;
    for (const auto& [name, road] : roads)
    {
        if (roadName != "all" && roadName != name)
            continue;
        CaseGenerator generator (road.validText, seed);
        Summary summary;
        const auto roadStart = juce::Time::getMillisecondCounterHiRes();
        for (int n = first; n < first + cases; ++n)
        {
            const auto text = generator.make (n);
            juce::Random stageRandom (caseSeed (seed, n) + 1);
            // A marker name: a chunk that loads replaces it.
            processor.presetNameValue = juce::String ("Fuzz");
            const auto runCase = road.stage (text, stageRandom);
            {
                const juce::ScopedLock lock (currentLock);
                currentName = name;
                currentText = text;
                currentCase = n;
            }
            const auto start = juce::Time::getMillisecondCounterHiRes();
            caseStart = start;
            const bool taken = runCase();
            const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
            caseStart = 0.0;
            summary.accepted += taken ? 1 : 0;
            ++summary.cases;
            summary.totalMs += ms;
            if (ms > summary.worstMs)
            {
                summary.worstMs = ms;
                summary.worstCase = n;
            }
            juce::StringArray problems;
            if (ms > limitMs)
            {
                ++summary.slow;
                problems.add ("took " + juce::String (ms, 1) + " ms");
            }
            if (const auto problem = road.verify (taken); problem.isNotEmpty())
                problems.add (problem);
            if (! playsFinite (processor) || ! savesReadableState (processor))
                problems.add ("left the plug-in unable to play or save");
            if (problems.size() > (ms > limitMs ? 1 : 0))
                ++summary.broken;
            if (! problems.isEmpty())
            {
                std::cout << name << " case " << n << " (" << text.getNumBytesAsUTF8() << " bytes, "
                          << (taken ? "taken" : "refused") << "): " << problems.joinIntoString ("; ") << std::endl;
                if (save)
                {
                    saveFolder.createDirectory();
                    saveFolder.getChildFile (name + "-" + juce::String (seed) + "-" + juce::String (n) + ".txt").replaceWithText (text);
                }
            }
        }
        std::cout << name << ": " << summary.cases << " cases (seed " << seed << ", from " << first << "), " << summary.accepted
                  << " taken, worst " << juce::String (summary.worstMs, 1) << " ms (case " << summary.worstCase << "), mean "
                  << juce::String (summary.totalMs / juce::jmax (1, summary.cases), 2) << " ms, " << summary.slow << " over "
                  << limitMs << " ms, " << summary.broken << " broken, "
                  << juce::String ((juce::Time::getMillisecondCounterHiRes() - roadStart) / 1000.0, 1) << " s in all" << std::endl;
        allGood = allGood && summary.slow == 0 && summary.broken == 0;
    }

    finished = true;
    watchdog.join();
    processor.releaseResources();
    work.deleteRecursively();
    return allGood ? 0 : 1;
}
