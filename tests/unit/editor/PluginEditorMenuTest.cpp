/*
 * Drives the editor through its menu and desktop entry points. A Resize menu step sets the window
 * size. A dropped preset archive is accepted by its name, queued on the processor, and applied
 * only when the test ticks the processor's apply timer.
 */
#include "editor/PluginEditor.h"
#include "plugin/ProcessorTestSupport.h"

// The window as the menus and the desktop reach it.
class EditorMenus : public ProcessorTest
{
protected:
    std::unique_ptr<juce::AudioProcessorEditor> window { processor->createEditorIfNeeded() };

    Vuvozir2AudioProcessorEditor& editor() { return dynamic_cast<Vuvozir2AudioProcessorEditor&> (*window); }
};

TEST_F (EditorMenus, ResizeChoicesSizeTheWindowAndDropsLoadPresets)
{
    // Step 8 is a scale of 1.3, so 1150 × 1.3 gives 1495, while 670 × 1.3 in float falls just
    // under 871 and truncates to 870.
    editor().menuItemSelected (KwMainMenuHandler::firstResizeId + 8);
    EXPECT_EQ (editor().getWidth(), 1495);
    EXPECT_EQ (editor().getHeight(), 870);

    juce::XmlElement state ("VUVOZIR2");
    state.setAttribute ("presetName", "Dropped");
    const auto archive = home.get().getChildFile ("Dropped.zip");
    ASSERT_TRUE (KwPresetArchive::write (state, *KwPresetArchive::forChosenFile (archive)).wasOk());

    const auto upper = home.get().getChildFile ("Dropped.ZIP");
    ASSERT_TRUE (archive.copyFileTo (upper));
    EXPECT_FALSE (editor().isInterestedInFileDrag ({ upper.getFullPathName() }));
    EXPECT_TRUE (editor().isInterestedInFileDrag ({ archive.getFullPathName() }));

    editor().filesDropped ({ archive.getFullPathName() }, 10, 10);
    EXPECT_TRUE (processor->isStatePending());
    processor->timerCallback (Vuvozir2AudioProcessor::applyQueuedStateTimer);
    EXPECT_EQ (processor->presetNameValue.toString(), "Dropped");
    EXPECT_EQ (processor->currentPresetPath, archive.getFullPathName());
}
