/*
 * Shared fixtures for the menu handler tests. RecordingMenuHandler overrides the handler's window,
 * clipboard, chooser and desktop hooks, so each call is stored in a public field for a test to
 * inspect instead of reaching the system. MenuHandlerTest owns a processor with such a handler and
 * points the processor's preset location at a "Presets" folder it creates in the test's home. Its
 * static helpers drive a queued state load to the end, read the processor's state back as XML, and
 * list a preset archive's entries.
 */
#pragma once

#include "editor/KwMainMenuHandler.h"
#include "plugin/KwStateChunk.h"
#include "plugin/ProcessorTestSupport.h"

#include <vector>

// The menu handler with every window and system service replaced by a recorder: no window,
// no X server, no chooser and no desktop needed.
class RecordingMenuHandler : public KwMainMenuHandler
{
public:
    using KwMainMenuHandler::KwMainMenuHandler;

    // copyTextToClipboard writes it and getTextFromClipboard reads it, so a paste returns whatever
    // was last copied. A test can also set it directly.
    juce::String clipboard;
    std::vector<juce::String> alerts, opened;
    std::vector<juce::File> saveChooserStarts, overwriteQuestions;
    // Passed to every overwrite question as its answer; by default the overwrite goes ahead.
    bool overwriteAnswer = true;
    int folderChoosers = 0, aboutWindows = 0, resizeRules = 0;
    std::vector<std::pair<int, int>> windowSizes;
    std::vector<bool> popupStates;
    juce::Rectangle<int> screenArea;

    // The clipboard text and the screen area are left out of this check.
    bool recordedNothing() const
    {
        return alerts.empty() && opened.empty() && saveChooserStarts.empty() && overwriteQuestions.empty()
               && folderChoosers == 0 && aboutWindows == 0 && resizeRules == 0 && windowSizes.empty()
               && popupStates.empty();
    }

protected:
    void setWindowSize (int width, int height) override { windowSizes.emplace_back (width, height); }
    // Returns whatever the test stored, which is an empty rectangle unless the test sets one.
    juce::Rectangle<int> getScreenArea() override { return screenArea; }
    void applyResizeRules() override { ++resizeRules; }
    void setPopupState (bool on) override { popupStates.push_back (on); }
    void showAboutWindow() override { ++aboutWindows; }
    void copyTextToClipboard (const juce::String& text) override { clipboard = text; }
    juce::String getTextFromClipboard() override { return clipboard; }
    void showAlert (const juce::String& message) override { alerts.push_back (message); }
    // Answers before returning, so whatever the handler does once the question is answered has
    // already happened when its call comes back.
    void askToOverwrite (const juce::File& target, std::function<void (bool)> answer) override
    {
        overwriteQuestions.push_back (target);
        answer (overwriteAnswer);
    }
    void launchSaveChooser (const juce::File& startFolder) override { saveChooserStarts.push_back (startFolder); }
    void launchFolderChooser() override { ++folderChoosers; }
    void openWithDesktop (const juce::String& target) override { opened.push_back (target); }
};

// A processor with its handler and a preset folder inside the test's own home folder.
class MenuHandlerTest : public ProcessorTest
{
protected:
    juce::File presets = home.get().getChildFile ("Presets");
    RecordingMenuHandler handler { *processor };

    void SetUp() override
    {
        presets.createDirectory();
        processor->presetLocationValue = presets.getFullPathName();
    }

    // Runs the processor's timers of a queued load in the order the message thread would.
    static void finishLoad (Vuvozir2AudioProcessor& p)
    {
        ASSERT_TRUE (p.isStatePending());
        p.timerCallback (Vuvozir2AudioProcessor::applyQueuedStateTimer);
        p.timerCallback (Vuvozir2AudioProcessor::fadeInTimer);
        ASSERT_FALSE (p.isStatePending());
    }

    // Null when KwStateChunk::read does not accept the processor's chunk.
    static std::unique_ptr<juce::XmlElement> chunkXml (Vuvozir2AudioProcessor& p)
    {
        const auto block = chunkOf (p);
        return KwStateChunk::read (block.getData(), (int) block.getSize());
    }

    // The archive's one entry's name and text.
    static std::pair<juce::StringArray, juce::String> entriesOf (const juce::File& archive)
    {
        juce::ZipFile zip (archive);
        juce::StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add (zip.getEntry (i)->filename);
        std::unique_ptr<juce::InputStream> first (zip.getNumEntries() > 0 ? zip.createStreamForEntry (0) : nullptr);
        return { names, first != nullptr ? first->readEntireStreamAsString() : juce::String() };
    }

    // Recursive, and includes folders as well as files.
    juce::Array<juce::File> everythingIn (const juce::File& folder) const
    {
        return folder.findChildFiles (juce::File::findFilesAndDirectories, true);
    }
};
