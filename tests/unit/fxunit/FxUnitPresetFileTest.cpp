/*
 * Tests reading and writing one effect unit's settings as an XML preset file. sampleValues gives
 * one fixed set with a distinct value in most fields, expectSame compares field by field, and
 * PresetFolder gives each test an empty directory. The tests cover the exact on-disk layout,
 * parsing that ignores attribute order, line ends and surrounding spaces, refusal of any bad field
 * without touching the caller's values, replacing an existing file, independence from the C
 * locale's decimal separator, and how the extension is added to a chosen name.
 */
#include "fxunit/FxUnitPresetFile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace
{
using Values = FxUnitPresetFile::Values;

// Knob k has value 0.25k and a first-slot source of k + 1, so knob 2's first source is 2.0.
// Switches are on for even k, so switch 1 is on and switch 2 is off. The fractions used are exact
// in binary, so the exact comparisons after a round trip hold.
Values sampleValues()
{
    Values v;
    v.fxIndex = 3;
    for (int k = 0; k < 4; ++k)
    {
        auto& knob = v.knobs[(size_t) k];
        knob.value = 0.25 * k;
        knob.slots[0] = { 0.75, (double) (k + 1) };
        knob.slots[1] = { 0.5, 0.0 };
        v.buttons[(size_t) k] = (k % 2) == 0;
    }
    v.mix.value = 0.5;
    v.mix.slots[0] = { 1.0, 7.0 };
    v.mix.slots[1] = { 0.0, 10.0 };
    v.presetName = "Bright";
    return v;
}

// Exact comparison, field by field; a rounding loss anywhere in a round trip fails it.
void expectSame (const Values& a, const Values& b)
{
    EXPECT_EQ (a.fxIndex, b.fxIndex);
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ (a.knobs[k].value, b.knobs[k].value);
        for (size_t s = 0; s < 2; ++s)
        {
            EXPECT_EQ (a.knobs[k].slots[s].depth, b.knobs[k].slots[s].depth);
            EXPECT_EQ (a.knobs[k].slots[s].source, b.knobs[k].slots[s].source);
        }
        EXPECT_EQ (a.buttons[k], b.buttons[k]);
    }
    EXPECT_EQ (a.mix.value, b.mix.value);
    for (size_t s = 0; s < 2; ++s)
    {
        EXPECT_EQ (a.mix.slots[s].depth, b.mix.slots[s].depth);
        EXPECT_EQ (a.mix.slots[s].source, b.mix.slots[s].source);
    }
    EXPECT_EQ (a.presetName, b.presetName);
}

struct PresetFolder : ::testing::Test
{
    // Used for a unique path; SetUp makes a directory there, and TearDown removes it with its
    // contents.
    juce::TemporaryFile tempFolder;
    juce::File folder;

    void SetUp() override
    {
        folder = tempFolder.getFile();
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }
    void TearDown() override { folder.deleteRecursively(); }
};

// The whole document as it lands on disk: declaration, the 31 attributes in file order,
// wrapped before an attribute once a line passes 60 characters, CR LF line ends.
TEST_F (PresetFolder, WrittenFileHasTheAttributesInOrderWithCrLfLineEnds)
{
    // The file is written and then read back as raw bytes, so the exact layout and line endings
    // can be checked.
    const auto file = folder.getChildFile ("Bright.kworvx");
    ASSERT_TRUE (FxUnitPresetFile::write (file, sampleValues()).wasOk());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<kworvx "));
    // Once every CR LF pair is removed, no lone LF or CR may remain, so every line ends in CR LF.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\r'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    const auto names = FxUnitPresetFile::attributeNames();
    // 31 fields of Values: fxIndex, four knobs of one value plus two slots of depth and source
    // (20), four switches, the mix value and its four slot fields, and the preset name: 1 + 20 + 4
    // + 5 + 1.
    ASSERT_EQ (names.size(), 31);
    ASSERT_EQ (xml->getNumAttributes(), 31);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ (xml->getAttributeName (i), names[i]) << i;
    EXPECT_EQ (names[1], "knobUnit1_mainknob");
    EXPECT_EQ (names[6], "button1");
    EXPECT_EQ (names[25], "sliderUnit_slider");
    EXPECT_EQ (names[29], "sliderUnit_modknob2_src");
    EXPECT_EQ (xml->getStringAttribute ("fxindex"), "3");
    // A switch is written as a number, 1.0 for on and 0.0 for off, like a source index.
    EXPECT_EQ (xml->getStringAttribute ("button1"), "1.0");
    EXPECT_EQ (xml->getStringAttribute ("button2"), "0.0");
    EXPECT_EQ (xml->getStringAttribute ("knobUnit2_modknob1_src"), "2.0");
    EXPECT_EQ (xml->getStringAttribute ("presetname"), "Bright");

    // The writer wraps once a line passes 60 characters, so no attribute's `="` may start past
    // index 70 of its line.
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        if (line.trim().contains ("=\""))
        {
            EXPECT_LE (line.indexOf ("=\""), 70) << line;
        }
    }

    Values back;
    ASSERT_TRUE (FxUnitPresetFile::read (file, back).wasOk());
    expectSame (back, sampleValues());
}

TEST_F (PresetFolder, ReadingAcceptsAnyAttributeOrderAndLineEnds)
{
    const auto xml = FxUnitPresetFile::toXml (sampleValues());
    juce::XmlElement reversed ("kworvx");
    // Copies the attributes last to first, so the reader sees them in reverse order.
    for (int i = xml->getNumAttributes(); --i >= 0;)
        reversed.setAttribute (xml->getAttributeName (i), xml->getAttributeValue (i));
    // The same document with plain LF line ends.
    const auto lfText = reversed.toString().replace ("\r\n", "\n");

    Values back;
    ASSERT_TRUE (FxUnitPresetFile::parse (lfText, back).wasOk());
    expectSame (back, sampleValues());
}

TEST_F (PresetFolder, SwitchesTurnOnAboveHalfAndWholeSourcesReadAsTheirIndex)
{
    struct Case
    {
        const char* attribute;
        const char* text;
        bool switch3;
        double knob2Source1;
    };
    // A switch is on only strictly above 0.5. A whole-number source may carry spaces around it.
    const Case cases[] = {
        { "button3", "0.5", false, 2.0 },
        { "button3", "0.51", true, 2.0 },
        { "knobUnit2_modknob1_src", "4.0", true, 4.0 },
        { "knobUnit2_modknob1_src", " 4 ", true, 4.0 },
    };
    for (const auto& c : cases)
    {
        // A fresh document each case, so only that case's attribute differs from the sample.
        auto xml = FxUnitPresetFile::toXml (sampleValues());
        xml->setAttribute (c.attribute, c.text);
        Values back;
        ASSERT_TRUE (FxUnitPresetFile::parse (xml->toString(), back).wasOk()) << c.attribute << "=" << c.text;
        EXPECT_EQ (back.buttons[2], c.switch3) << c.attribute << "=" << c.text;
        EXPECT_EQ (back.knobs[1].slots[0].source, c.knob2Source1) << c.attribute << "=" << c.text;
    }
}

// Whatever is wrong, the file is refused with a message and the values stay as they were.
TEST_F (PresetFolder, BadFilesAreRefusedAndChangeNothing)
{
    struct Case
    {
        const char* what;
        const char* attribute; // nullptr: use `document` as the whole text
        const char* value;     // nullptr: remove the attribute
        const char* document;
    };
    // Each case spoils one attribute of an otherwise valid document, or gives a whole text. Type
    // 23 is one past the last type, and sources run 0 to 10.
    const Case cases[] = {
        { "type above the table", "fxindex", "23", nullptr },
        { "negative type", "fxindex", "-1", nullptr },
        { "fractional type", "fxindex", "2.5", nullptr },
        { "type not a number", "fxindex", "delay", nullptr },
        { "type missing", "fxindex", nullptr, nullptr },
        { "knob above 1", "knobUnit1_mainknob", "1.5", nullptr },
        { "knob below 0", "knobUnit4_mainknob", "-0.01", nullptr },
        { "depth missing", "knobUnit3_modknob2_dep", nullptr, nullptr },
        { "depth trailing text", "knobUnit2_modknob1_dep", "0.5x", nullptr },
        { "source above 10", "knobUnit2_modknob1_src", "11", nullptr },
        { "fractional source", "sliderUnit_modknob2_src", "4.5", nullptr },
        { "switch above 1", "button4", "2", nullptr },
        { "switch missing", "button2", nullptr, nullptr },
        { "mix not finite", "sliderUnit_slider", "nan", nullptr },
        { "mix empty", "sliderUnit_slider", "", nullptr },
        { "mix slot missing", "sliderUnit_modknob1_dep", nullptr, nullptr },
        { "other root", nullptr, nullptr, "<?xml version=\"1.0\"?><VUVOZIR2 fxindex=\"1\"/>" },
        { "not xml", nullptr, nullptr, "kworvx fxindex=1" },
        { "empty", nullptr, nullptr, "" },
    };
    const auto before = sampleValues();
    for (const auto& c : cases)
    {
        juce::String text (c.document);
        if (c.attribute != nullptr)
        {
            auto xml = FxUnitPresetFile::toXml (before);
            if (c.value == nullptr)
                xml->removeAttribute (c.attribute);
            else
                xml->setAttribute (c.attribute, c.value);
            text = xml->toString();
        }
        // A copy that parse may write into; comparing it with before shows that a failed parse
        // leaves it untouched.
        auto values = before;
        const auto result = FxUnitPresetFile::parse (text, values);
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << c.what;
        if (c.attribute != nullptr)
        {
            // Where one attribute is at fault, the message must name it.
            EXPECT_TRUE (result.getErrorMessage().contains (c.attribute)) << result.getErrorMessage();
        }
        expectSame (values, before);
    }

    auto values = before;
    // Both a missing file and a path that is a directory are refused.
    EXPECT_TRUE (FxUnitPresetFile::read (folder.getChildFile ("gone.kworvx"), values).failed());
    EXPECT_TRUE (FxUnitPresetFile::read (folder, values).failed());
    expectSame (values, before);
}

TEST_F (PresetFolder, ReplacingAFileKeepsTheOldOneUntilTheNewOneIsComplete)
{
    const auto file = folder.getChildFile ("Warm.kworvx");
    auto first = sampleValues();
    ASSERT_TRUE (FxUnitPresetFile::write (file, first).wasOk());
    auto second = first;
    // 22 is the highest type that is accepted.
    second.fxIndex = 22;
    second.presetName = "Warm";
    ASSERT_TRUE (FxUnitPresetFile::write (file, second).wasOk());
    Values back;
    ASSERT_TRUE (FxUnitPresetFile::read (file, back).wasOk());
    expectSame (back, second);
    // Nothing of the hand-over is left beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A write that cannot happen says so and leaves the existing file as it was.
    folder.setReadOnly (true);
    const auto failed = FxUnitPresetFile::write (file, first);
    folder.setReadOnly (false);
    if (! juce::File ("/").hasWriteAccess()) // root ignores permissions
    {
        EXPECT_TRUE (failed.failed());
        EXPECT_TRUE (failed.getErrorMessage().contains ("Warm.kworvx"));
        ASSERT_TRUE (FxUnitPresetFile::read (file, back).wasOk());
        expectSame (back, second);
    }
    // Missing parent folders are not created.
    EXPECT_TRUE (FxUnitPresetFile::write (folder.getChildFile ("missing/sub/X.kworvx"), first).failed());
    // A folder in the way is not replaced.
    const auto blocker = folder.getChildFile ("Folder.kworvx");
    ASSERT_TRUE (blocker.createDirectory().wasOk());
    EXPECT_TRUE (FxUnitPresetFile::write (blocker, first).failed());
    EXPECT_TRUE (blocker.isDirectory());
}

// The process's C locale switched to one that writes numbers with a decimal comma, as a host
// may set it from the user's language, for as long as it lives; it cannot be made when the
// system has no such locale and no means to build one (Debian's `locales` holds the sources,
// which scripts/install-deps.sh installs for this test).
class DecimalCommaLocale
{
public:
    // Tries locale names that use a decimal comma. If none is installed, it builds de_DE with
    // localedef in a temporary folder and points LOCPATH at it. Every failure leaves the locale as
    // it was; active() tells whether any step succeeded.
    DecimalCommaLocale()
    {
        // setlocale with nullptr returns the current name in a buffer that later setlocale calls
        // may overwrite, so it is copied.
        previous = std::setlocale (LC_ALL, nullptr);
        for (const char* name : { "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8" })
            if (std::setlocale (LC_ALL, name) != nullptr)
                return;
        // glibc reads locales from LOCPATH: one built there from the system's sources serves.
        if (! juce::File ("/usr/share/i18n/locales/de_DE").existsAsFile() || ! folder.createDirectory())
            return;
        juce::ChildProcess build;
        if (! build.start (juce::StringArray { "localedef", "-i", "de_DE", "-f", "UTF-8",
                                               folder.getChildFile ("de_DE.UTF-8").getFullPathName() }))
            return;
        // A few seconds of localedef's work; most of a minute on a machine loaded ten times over.
        build.waitForProcessToFinish (120000);
        ::setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
        // The result is not checked here; active() reports it.
        std::setlocale (LC_ALL, "de_DE.UTF-8");
    }

    ~DecimalCommaLocale()
    {
        // Restores the saved locale, drops LOCPATH and deletes the locale that was built.
        std::setlocale (LC_ALL, previous.c_str());
        ::unsetenv ("LOCPATH");
        folder.deleteRecursively();
    }

    // True when the current C locale writes numbers with a decimal comma.
    bool active() const { return std::string (std::localeconv()->decimal_point) == ","; }

private:
    std::string previous;
    // Only a unique path. The constructor makes it a directory when it needs to build a locale.
    const juce::File folder = juce::File::createTempFile ("locale");
};

TEST_F (PresetFolder, ReadingDoesNotDependOnTheHostsNumberFormat)
{
    const auto file = folder.getChildFile ("Comma.kworvx");
    ASSERT_TRUE (FxUnitPresetFile::write (file, sampleValues()).wasOk());

    // Not a skip: a fresh machine has no such locale, and a test skipped on every machine that
    // runs it would check nothing.
    const DecimalCommaLocale locale;
    // Asserted, not skipped, so a machine without such a locale fails visibly.
    ASSERT_TRUE (locale.active()) << "no locale with a decimal comma could be set or built "
                                     "(scripts/install-deps.sh installs Debian's locales)";

    Values back;
    const auto result = FxUnitPresetFile::read (file, back);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    expectSame (back, sampleValues());

    // Written under that locale too, the file reads back the same.
    ASSERT_TRUE (FxUnitPresetFile::write (file, sampleValues()).wasOk());
    // Numbers are still written with a decimal point: the 0.5 values never appear as "0,5".
    EXPECT_FALSE (file.loadFileAsString().contains ("0,5"));
    ASSERT_TRUE (FxUnitPresetFile::read (file, back).wasOk());
    expectSame (back, sampleValues());
}

// The extension check ignores case. Another extension is kept and ".kworvx" is added after it.
TEST (FxUnitPresetFileName, TheExtensionIsAddedUnlessPresentInAnyCase)
{
    // Only a path; nothing is created there.
    const juce::File dir ("/tmp/presets");
    const std::pair<const char*, const char*> cases[] = {
        { "Bright", "Bright.kworvx" },
        { "Bright.kworvx", "Bright.kworvx" },
        { "Bright.KWORVX", "Bright.KWORVX" },
        { "Warm.txt", "Warm.txt.kworvx" },
        { "a.b.c", "a.b.c.kworvx" },
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ (FxUnitPresetFile::withPresetExtension (dir.getChildFile (chosen)), dir.getChildFile (written));
}
} // namespace
