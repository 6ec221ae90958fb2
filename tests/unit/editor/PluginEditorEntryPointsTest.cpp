/*
 * Checks three editor callbacks that write into the processor: a unit's hidden flag within its
 * band's text, a band's new unit order, and the unit preset folder, which goes on to the settings
 * file. The fixture creates the editor through createEditorIfNeeded and owns it. `editor()` casts
 * it to the concrete class, which throws if the processor made another kind of window.
 */
#include "editor/PluginEditor.h"
#include "plugin/ProcessorTestSupport.h"

namespace
{
class EditorEntryPoints : public ProcessorTest
{
protected:
    std::unique_ptr<juce::AudioProcessorEditor> window { processor->createEditorIfNeeded() };

    Vuvozir2AudioProcessorEditor& editor() { return dynamic_cast<Vuvozir2AudioProcessorEditor&> (*window); }
};

TEST_F (EditorEntryPoints, MinimisingRecordsTheUnitsTokenOfItsBand)
{
    // Band 1 writes to "fxHideStates2", and unit 2 is the third token. Passing false turns that
    // token to 0 and passing true turns it back to 1.
    setUiText (*processor, "fxHideStates2", "0_1_1_1_1");
    editor().fxHideStateIsChanged (1, 2, false);
    EXPECT_EQ (uiText (*processor, "fxHideStates2"), "0_1_0_1_1");
    editor().fxHideStateIsChanged (1, 2, true);
    EXPECT_EQ (uiText (*processor, "fxHideStates2"), "0_1_1_1_1");

    // The other bands and the master (which has no stack) are left alone.
    editor().fxHideStateIsChanged (3, 0, false);
    for (const auto* key : { "fxHideStates1", "fxHideStates3" })
        EXPECT_EQ (uiText (*processor, key), "0_1_1_1_1") << key;

    setUiText (*processor, "fxHideStates1", "");
    editor().fxHideStateIsChanged (0, 1, false);
    EXPECT_EQ (uiText (*processor, "fxHideStates1"), "") << "an empty text stays as it is";
}

TEST_F (EditorEntryPoints, NewUnitOrderReachesTheProcessor)
{
    editor().fxOrderIsChanged (2, { 4, 0, 1, 2, 3 });
    EXPECT_EQ (processor->getFxOrder (2), "4_0_1_2_3");
    EXPECT_EQ (processor->getFxOrder (0), "0_1_2_3_4");

    // The repeated 0 makes this order invalid, so band 2 keeps its earlier order.
    editor().fxOrderIsChanged (2, { 0, 0, 1, 2, 3 });
    EXPECT_EQ (processor->getFxOrder (2), "4_0_1_2_3") << "a broken order is refused";
}

TEST_F (EditorEntryPoints, UnitPresetFolderIsStoredAndSaved)
{
    const auto folder = home.get().getChildFile ("unit presets").getFullPathName();
    editor().setFxUnitPresetFolderPath (folder);
    EXPECT_EQ (processor->fxUnitPresetFolder, folder);
    // Waits for the pending settings save, so the new instance below reads the file with the
    // folder already in it.
    processor->finishSettingSaves();

    Vuvozir2AudioProcessor other;
    EXPECT_EQ (other.fxUnitPresetFolder, folder) << "the settings file carries it to every instance";
}
} // namespace
