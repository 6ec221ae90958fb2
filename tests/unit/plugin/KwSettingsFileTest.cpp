#include "ScopedHome.h"
#include "plugin/KwSettingsFile.h"

#include <gtest/gtest.h>

TEST (KwSettingsFile, OnlyTheFileThatWasReadIsSetAside)
{
    ScopedHome home;
    const auto file = home.get().getChildFile ("settings.ini");
    const auto aside = file.getSiblingFile ("settings.ini.damaged");
    const juce::String looping ("<PROPERTIES><?x?>t</PROPERTIES>");
    const juce::String good ("<PROPERTIES><VALUE name=\"window_width\" val=\"1000\"/></PROPERTIES>");

    // Read and refused: that file goes aside.
    ASSERT_TRUE (file.replaceWithText (looping));
    KwSettingsFile first (file);
    EXPECT_EQ (first.load(), KwSettingsFile::Outcome::damaged);
    EXPECT_TRUE (first.setAside());
    EXPECT_EQ (aside.loadFileAsString(), looping);
    EXPECT_FALSE (file.exists());

    // Another instance or a sync tool renamed a good file in after the read: it stays.
    aside.deleteFile();
    ASSERT_TRUE (file.replaceWithText (looping));
    KwSettingsFile second (file);
    EXPECT_EQ (second.load(), KwSettingsFile::Outcome::damaged);
    const auto successor = file.getSiblingFile ("successor");
    ASSERT_TRUE (successor.replaceWithText (good));
    ASSERT_TRUE (successor.moveFileTo (file));
    EXPECT_TRUE (second.setAside());
    EXPECT_EQ (file.loadFileAsString(), good);
    EXPECT_FALSE (aside.exists());

    KwSettingsFile third (file);
    EXPECT_EQ (third.load(), KwSettingsFile::Outcome::read);
    EXPECT_EQ (third.getIntValue ("window_width"), 1000);
}

namespace
{
// Bytes this thread has handed to write calls so far.
long long bytesThisThreadWrote()
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/thread-self/io").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith ("wchar:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return -1;
}
} // namespace

TEST (KwSettingsFile, ASaveSoonWritesNothingOnTheCallersThreadAndLosesNoChange)
{
    // The message thread runs in the host's idle calls: a save that flushed the file to the disk
    // there held the host's GUI thread for as long as a busy disk took (132 ms seen).
    ScopedHome home;
    const auto file = home.get().getChildFile ("settings.ini");
    KwSettingsFile settings (file);
    ASSERT_EQ (settings.load(), KwSettingsFile::Outcome::missing);

    // The first save starts the saving thread, whose naming is a write of this thread's.
    settings.setValue ("window_scalefactor", 1.5);
    settings.saveSoon();
    settings.finishSaves();

    const auto before = bytesThisThreadWrote();
    ASSERT_GE (before, 0);
    settings.setValue ("window_width", 1000);
    settings.saveSoon();
    // Changed again while the first save may be under way: the file ends with the latest.
    settings.setValue ("window_width", 1200);
    settings.setValue ("window_height", 700);
    settings.saveSoon();
    EXPECT_EQ (bytesThisThreadWrote(), before);

    settings.finishSaves();
    EXPECT_FALSE (settings.needsToBeSaved());
    KwSettingsFile reader (file);
    ASSERT_EQ (reader.load(), KwSettingsFile::Outcome::read);
    EXPECT_EQ (reader.getIntValue ("window_width"), 1200);
    EXPECT_EQ (reader.getIntValue ("window_height"), 700);
    EXPECT_EQ (reader.getDoubleValue ("window_scalefactor"), 1.5);
}
