#include "MenuHandlerTestSupport.h"
#include "plugin/ChunkEnvelope.h"
#include "fxunit/FxUnitPresetFile.h"
#include "plugin/KwXmlGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

// Every road on which text from outside reaches the plug-in, fed texts built to take its stack
// or hold its thread: each is refused, and the plug-in keeps its state, plays and saves as before.
namespace
{
// What a case adds to a road's valid text: attributes of the outer element, content inside it,
// and text in front of it.
struct Injection
{
    juce::String attributes, content, prologue;
};

struct BadCase
{
    const char* name;
    // Builds the injection from the road's name attribute and its size limit.
    std::function<Injection (const juce::String& nameAttribute, int limitBytes)> make;
};

juce::String repeated (const char* piece, int times)
{
    return juce::String::repeatedString (piece, times);
}

const BadCase badCases[] = {
    // Unclosed, so the framework's reader recurses all the way down before it finds the end.
    { "deep nesting", [] (const juce::String&, int limit) { return Injection { {}, repeated ("<a>", juce::jmin (300000, limit / 3 - 1000)), {} }; } },
    { "many entities", [] (const juce::String&, int) { return Injection { {}, repeated ("&amp;", 12000), {} }; } },
    { "many attributes", [] (const juce::String&, int)
      {
          juce::String attributes;
          for (int i = 0; i < 5000; ++i)
              attributes << " x" << i << "=\"1\"";
          return Injection { attributes, {}, {} };
      } },
    { "huge name", [] (const juce::String& nameAttribute, int)
      { return Injection { nameAttribute + "=\"" + repeated ("n", 1000) + "\"", {}, {} }; } },
    { "huge size", [] (const juce::String&, int)
      { return Injection { {}, "<!--" + repeated ("0123456789abcdef", 5 * 1024 * 1024 / 16) + "-->", {} }; } },
    { "document type", [] (const juce::String&, int)
      { return Injection { {}, {}, "<!DOCTYPE r [<!ENTITY e \"x\">]>" }; } },
    // The framework's reader goes back and forth between the instruction and the text for ever.
    { "text after an instruction", [] (const juce::String&, int) { return Injection { {}, "<?p?>t", {} }; } },
};

// A text whose outer element `tag` carries `attributes` and the injection.
juce::String compose (const juce::String& tag, const juce::String& attributes, const Injection& injection)
{
    juce::String text = injection.prologue + "<" + tag + " " + attributes;
    if (injection.attributes.isNotEmpty())
        text << " " << injection.attributes;
    if (injection.content.isEmpty())
        return text + "/>";
    return text + ">" + injection.content + "</" + tag + ">";
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// Plays a second of noise; true when everything that comes out is finite.
bool playsFinite (Vuvozir2AudioProcessor& p)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
    juce::Random random (30);
    juce::AudioBuffer<float> buffer (3, block);
    juce::MidiBuffer midi;
    bool finite = true;
    for (int n = 0; n < (int) rate / block; ++n)
    {
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        p.processBlock (buffer, midi);
        finite = finite && allFinite (buffer);
    }
    p.releaseResources();
    return finite;
}

class OutsideTextRoads : public MenuHandlerTest
{
protected:
    void SetUp() override
    {
        MenuHandlerTest::SetUp();
        setRandomValues (*processor, 30);
        processor->presetNameValue = juce::String ("Kept");
        closeStartupWindow (*processor);
        before = chunkOf (*processor);
    }

    // The state's attributes without its name, which a case may bring itself.
    juce::String stateAttributes()
    {
        juce::XmlElement state (processor->stateTag);
        processor->saveStateToXML (state);
        state.removeAttribute ("presetName");
        const auto text = state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        return text.fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf ("/>", false, false);
    }

    // The plug-in still holds the state it had, plays and saves a readable state.
    void expectUnchanged (const juce::String& road, const char* caseName)
    {
        SCOPED_TRACE (road + ", " + caseName);
        EXPECT_FALSE (processor->isStatePending());
        EXPECT_EQ (chunkOf (*processor), before);
        EXPECT_TRUE (playsFinite (*processor));
        const auto saved = chunkXml (*processor);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getNumAttributes(), 626);
        EXPECT_EQ (saved->getStringAttribute ("presetName"), "Kept");
    }

    juce::File writeArchive (const juce::String& text)
    {
        const auto archive = presets.getChildFile ("Bad.zip");
        archive.deleteFile();
        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 9,
                          "Bad.kwpreset", juce::Time::getCurrentTime());
        juce::FileOutputStream out (archive);
        builder.writeToStream (out, nullptr);
        return archive;
    }

    juce::MemoryBlock before;
};

// A valid state text with `injection`, on each of the three roads a state travels.
TEST_F (OutsideTextRoads, StateRoadsRefuseEveryBadCaseAndKeepTheState)
{
    const auto attributes = stateAttributes();
    struct StateRoad
    {
        const char* name;
        int limitBytes;
        std::function<void (const juce::String&)> feed;
    };
    const StateRoad roads[] = {
        { "host chunk", KwXmlGate::maxTextBytes, [this] (const juce::String& text) { restore (*processor, ::chunkOf (text)); } },
        { "preset archive", KwXmlGate::maxTextBytes, [this] (const juce::String& text)
          { handler.loadPresetWithFile (writeArchive (text)); } },
        { "pasted text", KwXmlGate::maxTextBytes, [this] (const juce::String& text)
          {
              handler.clipboard = text;
              handler.menuItemSelected (KwMainMenuHandler::pasteId);
          } },
    };

    for (const auto& road : roads)
    {
        // The road itself works: the valid text loads.
        road.feed (compose (processor->stateTag, attributes + " presetName=\"Loaded\"", {}));
        if (processor->isStatePending())
            finishLoad (*processor);
        EXPECT_EQ (processor->presetNameValue.toString(), "Loaded") << road.name;
        processor->presetNameValue = juce::String ("Kept");
        processor->currentPresetPath.clear();
        ASSERT_EQ (chunkOf (*processor), before) << road.name;

        for (const auto& bad : badCases)
        {
            road.feed (compose (processor->stateTag, attributes, bad.make ("presetName", road.limitBytes)));
            expectUnchanged (road.name, bad.name);
        }
    }
}

TEST_F (OutsideTextRoads, UnitPresetRefusesEveryBadCaseWithItsMessage)
{
    FxUnitPresetFile::Values good;
    good.fxIndex = 7;
    good.presetName = "Unit";
    const auto goodText = FxUnitPresetFile::toXml (good)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto attributes = goodText.fromFirstOccurrenceOf (" ", false, false)
                                .upToLastOccurrenceOf (" presetname=", false, false);
    const auto file = presets.getChildFile ("Bad.kworvx");
    constexpr int unitPresetLimit = 64 * 1024;

    ASSERT_TRUE (file.replaceWithText (compose (FxUnitPresetFile::rootTag, attributes, {})));
    FxUnitPresetFile::Values read;
    ASSERT_TRUE (FxUnitPresetFile::read (file, read).wasOk());
    EXPECT_EQ (read.fxIndex, 7);

    for (const auto& bad : badCases)
    {
        ASSERT_TRUE (file.replaceWithText (compose (FxUnitPresetFile::rootTag, attributes,
                                                    bad.make ("presetname", unitPresetLimit))));
        FxUnitPresetFile::Values values;
        values.fxIndex = 3;
        const auto result = FxUnitPresetFile::read (file, values);
        EXPECT_TRUE (result.failed()) << bad.name;
        EXPECT_TRUE (result.getErrorMessage().startsWith ("This is not a usable effect unit preset: ")) << bad.name;
        EXPECT_EQ (values.fxIndex, 3) << bad.name;
        expectUnchanged ("unit preset", bad.name);
    }
}

class DamagedSettingFile : public ::testing::Test
{
protected:
    ScopedHome home;
    juce::File file = PluginSettingState::getSettingFile();
    juce::File aside = file.getSiblingFile (file.getFileName() + ".damaged");

    // A valid file that moves the window width away from its default, so a read shows.
    static juce::String validText (const Injection& injection)
    {
        return injection.prologue + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               + compose ("PROPERTIES", "",
                          { {}, "<VALUE name=\"window_width\" val=\"1000\"/>" + injection.content
                                    + (injection.attributes.isEmpty() ? juce::String()
                                                                      : "<VALUE name=\"presetLocation\" " + injection.attributes + "/>"),
                            {} });
    }

    // The damaged file is set aside whole, the defaults hold, and the next save writes a good file.
    void expectSetAsideAndDefaults (const char* caseName, const juce::MemoryBlock& damaged)
    {
        SCOPED_TRACE (caseName);
        auto processor = std::make_unique<Vuvozir2AudioProcessor>();
        EXPECT_EQ (processor->windowWidth, 838);
        EXPECT_EQ (processor->presetLocationValue.toString(), PluginSettingState::getDefaultPresetFolder().getFullPathName());
        juce::MemoryBlock kept;
        EXPECT_TRUE (aside.loadFileAsData (kept));
        // Not the block's own comparison: for an empty file it hands memcmp a null pointer.
        EXPECT_EQ (kept.getSize(), damaged.getSize());
        EXPECT_TRUE (kept.getSize() == 0 || std::memcmp (kept.getData(), damaged.getData(), kept.getSize()) == 0);

        processor->windowScaleFactor = 2.0f;
        processor->updateAndSaveSettingFile();
        processor->finishSettingSaves();
        juce::PropertiesFile saved (PluginSettingState::getSettingFileOptions());
        EXPECT_EQ (saved.getDoubleValue ("window_scalefactor"), 2.0);

        EXPECT_TRUE (playsFinite (*processor));
        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        EXPECT_NE (KwStateChunk::read (chunk.getData(), (int) chunk.getSize()), nullptr);
    }

    void reset()
    {
        file.deleteFile();
        aside.deleteFile();
        file.getParentDirectory().createDirectory();
    }
};

TEST_F (DamagedSettingFile, EveryBadCaseIsSetAsideAndDefaultsHold)
{
    reset();
    ASSERT_TRUE (file.replaceWithText (validText ({})));
    EXPECT_EQ (Vuvozir2AudioProcessor().windowWidth, 1000);
    EXPECT_FALSE (aside.exists());

    for (const auto& bad : badCases)
    {
        reset();
        auto injection = bad.make ("val", KwXmlGate::maxTextBytes);
        if (juce::String (bad.name) == "huge name")
            injection.attributes = "val=\"/" + repeated ("folder/", 1000) + "\"";
        const auto text = validText (injection);
        ASSERT_TRUE (file.replaceWithText (text));
        juce::MemoryBlock damaged;
        ASSERT_TRUE (file.loadFileAsData (damaged));
        expectSetAsideAndDefaults (bad.name, damaged);
    }
}

TEST_F (DamagedSettingFile, PipesDevicesAndJunkAreSetAsideUnread)
{
    // A pipe would block the open for good and a device never ends.
    reset();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0644), 0);
    {
        auto processor = std::make_unique<Vuvozir2AudioProcessor>();
        EXPECT_EQ (processor->windowWidth, 838);
    }
    struct stat info {};
    EXPECT_EQ (::stat (aside.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));

    reset();
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
    EXPECT_EQ (Vuvozir2AudioProcessor().windowWidth, 838);
    EXPECT_TRUE (aside.isSymbolicLink());

    // Not the framework's element: a truncated file, another root, nothing at all.
    for (const char* junk : { "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"window_width\" val=\"1000\"/>",
                              "<OTHER/>", "" })
    {
        reset();
        ASSERT_TRUE (file.replaceWithText (junk));
        juce::MemoryBlock damaged;
        file.loadFileAsData (damaged);
        expectSetAsideAndDefaults (junk, damaged);
    }

    // An earlier copy set aside is kept; the next one takes a new name.
    reset();
    ASSERT_TRUE (aside.replaceWithText ("first"));
    ASSERT_TRUE (file.replaceWithText ("<OTHER/>"));
    Vuvozir2AudioProcessor processor;
    EXPECT_EQ (aside.loadFileAsString(), "first");
    EXPECT_EQ (file.getSiblingFile (aside.getFileName() + "2").loadFileAsString(), "<OTHER/>");
}
} // namespace
