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
