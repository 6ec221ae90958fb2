/*
 * Checks the processor's editor window, each test against its own processor and an editor opened
 * on it. Covers the window's layout at the design size and when scaled, and how the size is
 * constrained and stored after a short settle delay. Also covers the top bar, undo, the Save
 * call-out, the About overlay, file drops, the status line, the alerts and choosers the window
 * owns, and the UI state texts. Because size storage, tree syncing and text updates run on timers
 * or queued messages, tests pump the message loop or tick the processor's timers directly.
 * PluginEditorRefresh writes UI state texts as a load would leave them and reads back what the
 * panels show.
 */
#include "editor/PluginEditor.h"

#include "UiGestures.h"
#include "editor/KwOverWritePresetWndw.h"
#include "fxunit/VuVOZIR2_FxUnit_MainPanel.h"
#include "panels/VuVOZIR2_BandUnitMainPanel.h"
#include "panels/VuVOZIR2_FxPanelMain.h"
#include "plugin/KwPresetArchive.h"
#include "plugin/ProcessorTestSupport.h"
#include "support/RenderSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace
{
// The editor member is built from openEditor after the ProcessorTest base, so every test starts
// with a window already open on the fixture's processor. Tests that need a fresh window reset it
// and open another.
class PluginEditorTest : public ProcessorTest
{
protected:
    // A chosen folder that is missing: inside the test's own home, since a save into a missing
    // folder makes it, and one made at the root would stay for every later test of the machine.
    juce::String missingFolder (const char* kind) const
    {
        return home.get().getChildFile ("no such folder").getChildFile (kind).getFullPathName();
    }

    // The returned pointer owns the window. Resetting it closes the window, which the teardown
    // tests use to check that what the window opened goes with it.
    std::unique_ptr<Vuvozir2AudioProcessorEditor> openEditor()
    {
        return std::unique_ptr<Vuvozir2AudioProcessorEditor> (
            dynamic_cast<Vuvozir2AudioProcessorEditor*> (processor->createEditorIfNeeded()));
    }

    std::unique_ptr<Vuvozir2AudioProcessorEditor> editor = openEditor();

    VuVOZIR2_MainPanel& root() { return *editor->getMainPanel(); }

    // Maps a component's bounds, given in its parent's space, into the ancestor's space, so nested
    // widgets can be compared in one frame.
    static juce::Rectangle<int> inRoot (juce::Component& c, juce::Component& ancestor)
    {
        return ancestor.getLocalArea (c.getParentComponent(), c.getBounds());
    }
};

// Another instance's window opening leaves the windows on the screen as they are: one of them may
// be a window whose host has already destroyed its parent, and asking the X server about it then
// is an error that ends a GTK host.
TEST_F (PluginEditorTest, AnotherWindowOpeningSendsNoLookChangeToTheWindowsOnTheScreen)
{
    // Putting a component on the desktop needs a real window system, so without a display the test
    // cannot run.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (xvfb-run)";

    struct LookWatch : juce::Component
    {
        int changes = 0;
        void lookAndFeelChanged() override { ++changes; }
    };
    LookWatch onScreen;
    onScreen.setSize (20, 20);
    onScreen.addToDesktop (0);
    // Changes counted while the watcher itself goes onto the desktop are cleared, so the count
    // below holds only what the second instance's window causes.
    onScreen.changes = 0;

    // A second, independent processor whose editor opening is the event under test. The watcher on
    // the screen must see no look-and-feel change from it.
    Vuvozir2AudioProcessor other;
    const std::unique_ptr<juce::AudioProcessorEditor> otherEditor (other.createEditorIfNeeded());
    EXPECT_EQ (onScreen.changes, 0);
}

// One named rectangle pair. The name is streamed into the failure message so a mismatch says which
// component moved.
struct AreaRow
{
    const char* what;
    juce::Rectangle<int> actual, expected;
};

// At the design size 1150 × 670 the root panel takes 648 rows and leaves 22 for the status strip.
// The three bands sit 287 wide at x 0, 287 and 574, with the crossover spanning their 861 px below
// them. Master and modulation share the 289 px right column, and 334 + 288 = 622 = 648 − 26 under
// the top row.
TEST_F (PluginEditorTest, LaysOutTheDesignSize)
{
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1150, 670));
    auto& r = root();
    const AreaRow rows[] = {
        { "root panel", r.getBounds(), { 0, 0, 1150, 648 } },
        { "low band", r.bandPanels[0]->getBounds(), { 0, 26, 287, 577 } },
        { "mid band", r.bandPanels[1]->getBounds(), { 287, 26, 287, 577 } },
        { "high band", r.bandPanels[2]->getBounds(), { 574, 26, 287, 577 } },
        { "crossover", r.xoverPanel.getBounds(), { 0, 603, 861, 45 } },
        { "master", r.masterPanel->getBounds(), { 861, 26, 289, 334 } },
        { "modulation", r.modSection->getBounds(), { 861, 360, 289, 288 } },
        { "logo 1", r.logoLabels[0].getBounds(), { 0, 3, 132, 20 } },
        { "logo 2", r.logoLabels[1].getBounds(), { 1038, 3, 112, 20 } },
        { "top bar", r.topBar.getBounds(), { 132, 3, 906, 20 } },
        { "info icon", editor->infoLabel.getBounds(), { 9, 652, 14, 14 } },
        { "status line", editor->tooltipLabel.getBounds(), { 30, 652, 805, 14 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.actual, row.expected) << row.what;
}

// Child index order is z-order, so later entries are drawn over earlier ones, and the logos and
// top bar end up above the band and master panels.
TEST_F (PluginEditorTest, StacksTheRootPanelsChildrenBackToFront)
{
    auto& r = root();
    const std::vector<juce::Component*> expected { r.bandPanels[0],  r.bandPanels[1],    r.bandPanels[2],
                                                   r.masterPanel.get(), &r.xoverPanel, r.modSection.get(),
                                                   &r.topBar,        &r.logoLabels[0],   &r.logoLabels[1] };
    ASSERT_EQ (r.getNumChildComponents(), (int) expected.size());
    for (int i = 0; i < (int) expected.size(); ++i)
        EXPECT_EQ (r.getChildComponent (i), expected[(size_t) i]) << "child " << i;

    EXPECT_EQ (r.logoLabels[0].getText(), "KW-ORVIK2");
    EXPECT_EQ (r.logoLabels[1].getText(), "KW-Plugins");
    EXPECT_EQ (editor->tooltipLabel.getName(), "tooltip");
    // The root panel is the editor's first child, so anything else the editor adds, such as the
    // status line, lies above it.
    EXPECT_EQ (editor->getChildComponent (0), &r);
}

// One Resize menu step with the window size, status strip height and info icon side it should
// produce.
struct ScaleRow
{
    int step;
    int width, height, strip, iconSide;
};

TEST_F (PluginEditorTest, ResizeStepsScaleTheDesignSizeAndItsStatusStrip)
{
    // A step's scale is 0.5 + 0.1 × step, and sizes are truncated. At step 8 (1.3) the strip is 22
    // × 1.3 = 28.6 → 28 and the icon 14 × 1.3 = 18.2 → 18. At step 0 (0.5) they are 11 and 7.
    const ScaleRow rows[] = {
        { 0, 575, 335, 11, 7 },     // "50%"
        { 5, 1150, 670, 22, 14 },   // "100%"
        { 8, 1495, 870, 28, 18 },   // "130%": the height product lies just below 871
        { 15, 2300, 1340, 44, 28 }, // "200%"
    };
    for (const auto& row : rows)
    {
        editor->menuItemSelected (KwMainMenuHandler::firstResizeId + row.step);
        EXPECT_EQ (editor->getWidth(), row.width) << "step " << row.step;
        EXPECT_EQ (editor->getHeight(), row.height) << "step " << row.step;
        EXPECT_EQ (editor->statusStrip.getHeight(), row.strip) << "step " << row.step;
        EXPECT_EQ (editor->infoIconArea.getWidth(), row.iconSide) << "step " << row.step;
        // The root panel fills whatever the strip leaves, for example 870 − 28 = 842 at step 8.
        EXPECT_EQ (root().getHeight(), row.height - row.strip) << "step " << row.step;
        EXPECT_FLOAT_EQ (processor->windowScaleFactor, (float) row.step * 0.1f + 0.5f) << "step " << row.step;
    }
}

// The limits run from the 50% step up to 9200 × 5360, which is eight times the design size. The
// ratio is written as a float literal widened to double, so the constrainer must hold 1150 / 670
// rounded to float.
TEST_F (PluginEditorTest, CornerResizerKeepsTheAspectWithinItsLimits)
{
    ASSERT_TRUE (processor->resizeRightCorner);
    EXPECT_TRUE (editor->isResizable());
    auto* rules = editor->getConstrainer();
    ASSERT_NE (rules, nullptr);
    // The smallest size is the Resize menu's first step, "50%".
    EXPECT_EQ (rules->getMinimumWidth(), 575);
    EXPECT_EQ (rules->getMinimumHeight(), 335);
    EXPECT_EQ (rules->getMaximumWidth(), 9200);
    EXPECT_EQ (rules->getMaximumHeight(), 5360);
    EXPECT_DOUBLE_EQ (rules->getFixedAspectRatio(), (double) 1.7164179f);

    // A 100 × 100 request is pushed up to the minimum width of 575, and the height follows the
    // fixed ratio.
    editor->setBoundsConstrained ({ 0, 0, 100, 100 });
    EXPECT_EQ (editor->getWidth(), 575);
    EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1150.0 / 670.0, 0.01);
}

TEST_F (PluginEditorTest, StoresTheSizeOnceItSettlesAndOpensWithItAgain)
{
    // The user drags the corner resizer up and to the left.
    juce::Component& corner = *editor->resizableCorner;
    // The drag runs from the corner's centre by −575, −335, which takes 1150 × 670 down to 575 ×
    // 335, the smallest allowed size.
    const auto start = corner.getLocalBounds().getCentre().toFloat();
    const auto end = start - juce::Point<float> (575.0f, 335.0f);
    corner.mouseDown (kwtest::mouseEventAt (corner, start, start));
    corner.mouseDrag (kwtest::mouseEventAt (corner, end, start));
    corner.mouseUp (kwtest::mouseEventAt (corner, end, start, {}));
    ASSERT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 575, 335));
    // Nothing is stored while the size may still be moving.
    EXPECT_FLOAT_EQ (processor->windowScaleFactor, 1.0f);
    // The stored size is written only once it has stayed still for sizePersistenceDelayMs. The
    // extra 200 ms gives the timer room to fire.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (
        Vuvozir2AudioProcessorEditor::sizePersistenceDelayMs + 200);

    EXPECT_EQ (processor->windowWidth, 575);
    EXPECT_EQ (processor->windowHeight, 335);
    EXPECT_FLOAT_EQ (processor->windowScaleFactor, 0.5f);
    // Pending setting writes are flushed first, so the file read next holds the new scale.
    processor->finishSettingSaves();
    const auto settings = juce::XmlDocument::parse (PluginSettingState::getSettingFile());
    ASSERT_NE (settings, nullptr);
    // Settings are stored as elements with a name attribute and a val attribute, and the scale is
    // read back from the window_scalefactor entry.
    const auto* scale = settings->getChildByAttribute ("name", "window_scalefactor");
    ASSERT_NE (scale, nullptr);
    EXPECT_DOUBLE_EQ (scale->getDoubleAttribute ("val"), 0.5);

    // The editor points at the processor, so it must go before the processor is replaced. A new
    // processor reads the stored settings and opens its window at 575 × 335.
    editor.reset();
    processor = std::make_unique<Vuvozir2AudioProcessor>();
    editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 575, 335));
}

// A host that resizes the open window (to its own area, or a scaled frame) gets the size shown
// while the corner resizer is on, but the stored size stays the user's.
TEST_F (PluginEditorTest, AHostResizeIsShownButNeverStored)
{
    // Lets any storing that opening the window started finish, so the snapshot below is the
    // settled settings text.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (
        Vuvozir2AudioProcessorEditor::sizePersistenceDelayMs + 200);
    processor->finishSettingSaves();
    const auto settingsBefore = PluginSettingState::getSettingFile().loadFileAsString();
    ASSERT_EQ (processor->windowWidth, 1150);
    // A direct setBounds, as a host would do, with a size that is none of the menu's steps.
    editor->setBounds (0, 0, 1160, 676);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (
        Vuvozir2AudioProcessorEditor::sizePersistenceDelayMs + 200);

    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1160, 676));
    EXPECT_EQ (processor->windowWidth, 1150);
    EXPECT_EQ (processor->windowHeight, 670);
    EXPECT_FLOAT_EQ (processor->windowScaleFactor, 1.0f);
    processor->finishSettingSaves();
    // The settings text must be byte for byte what it was, so no field was rewritten.
    EXPECT_EQ (PluginSettingState::getSettingFile().loadFileAsString(), settingsBefore);

    // The user's own choice afterwards is stored as before.
    editor->menuItemSelected (KwMainMenuHandler::firstResizeId + 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (
        Vuvozir2AudioProcessorEditor::sizePersistenceDelayMs + 200);
    EXPECT_EQ (processor->windowWidth, 690);
    EXPECT_FLOAT_EQ (processor->windowScaleFactor, 0.6f);
}

// Without the corner resizer the host is told the window does not resize; a host that sizes its
// window anyway gets it filled (no strip of the host's own showing), and nothing is stored.
TEST_F (PluginEditorTest, WithoutTheCornerResizerAHostSizeIsFilledButNeverStored)
{
    // The corner resizer starts on, and this menu item switches it off. The window then reports
    // itself as not resizable.
    editor->menuItemSelected (KwMainMenuHandler::cornerResizerId);
    ASSERT_FALSE (processor->resizeRightCorner);
    EXPECT_FALSE (editor->isResizable());
    const int storedWidth = processor->windowWidth;

    editor->setSize (1160, 676);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (
        Vuvozir2AudioProcessorEditor::sizePersistenceDelayMs + 200);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1160, 676));
    // The main panel ends where the strip starts and the strip reaches the bottom edge, so no rows
    // of the host's area show through.
    EXPECT_EQ (editor->getMainPanel()->getBounds().getBottom(), editor->statusStrip.getY());
    EXPECT_EQ (editor->statusStrip.getBottom(), 676);
    EXPECT_FLOAT_EQ (processor->windowScaleFactor, 1.0f);
    EXPECT_EQ (processor->windowWidth, storedWidth);

    // The menu's own steps still resize it.
    editor->menuItemSelected (KwMainMenuHandler::firstResizeId);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 575, 335));
}

// Off the design's ratio the panels would cut their children from a squashed area and run into
// each other: the content keeps the ratio at the largest size that fits, centred, and every
// widget sits where it sits in a window of exactly that size.
TEST_F (PluginEditorTest, AnOffRatioSizeLaysOutTheDesignRatioCentred)
{
    // Collects each visible descendant's bounds in the editor's coordinates, in tree order. The
    // resizer corner is skipped because it sits at the window's own corner, not inside the
    // content.
    const auto areas = [this]
    {
        std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> found;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (child->isVisible() && child != editor->resizableCorner.get())
                    found.emplace_back (child, editor->getLocalArea (child->getParentComponent(), child->getBounds()));
                walk (*child);
            }
        };
        walk (*editor);
        return found;
    };

    struct Row
    {
        int width, height;
        juce::Point<int> offset;
    };
    // 700 × 408 is the design ratio. In 700 × 670 that content is centred with (670 − 408) / 2 =
    // 131 rows above it, and in 1400 × 408 with (1400 − 700) / 2 = 350 columns to its left.
    for (const auto& row : { Row { 700, 670, { 0, 131 } }, Row { 1400, 408, { 350, 0 } } })
    {
        // Each row measures the fitted layout afresh at exactly the content size, then compares
        // the off-ratio layout against it shifted by the row's offset.
        editor->setSize (700, 408);
        const auto fitted = areas();
        editor->setSize (row.width, row.height);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, row.width, row.height));
        const auto shown = areas();
        // Both walks must find the same visible components in the same order, so index i pairs one
        // component with itself.
        ASSERT_EQ (shown.size(), fitted.size());
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ (shown[i].second, fitted[i].second + row.offset)
                << row.width << "x" << row.height << ": " << shown[i].first->getName() << " "
                << typeid (*shown[i].first).name();
    }
}

// One top bar button with its text, component ID, tooltip, connected-edge flags and bounds at the
// design size.
struct ButtonRow
{
    int index;
    const char* text;
    const char* id;
    const char* tooltip;
    int edges;
    juce::Rectangle<int> bounds;
};

TEST_F (PluginEditorTest, TopBarShowsItsButtonsAtTheDesignSize)
{
    // Connected-edge flags join neighbouring buttons into groups. Save is connected on both sides,
    // with Preset and the arrows before it and Save as after it.
    constexpr int l = juce::Button::ConnectedOnLeft, r = juce::Button::ConnectedOnRight;
    const ButtonRow rows[] = {
        { KwPluginMenuPanel::versionButton, "ver 1.2.2", "", "", r, { 2, 1, 100, 19 } },
        { KwPluginMenuPanel::menuButton, "Menu", "menu", "Menu  :  opens the plugin menu", l, { 215, 1, 53, 19 } },
        { KwPluginMenuPanel::presetButton, "Preset", "preset", "Preset  :  ", r, { 298, 1, 249, 19 } },
        { KwPluginMenuPanel::previousButton, "<", "preset_left", "Preset Select Arrow  :  ", l | r, { 547, 1, 24, 19 } },
        { KwPluginMenuPanel::nextButton, "<", "preset_right", "Preset Select Arrow  :  ", l | r, { 571, 1, 24, 19 } },
        { KwPluginMenuPanel::saveButton, "Save", "save", "Save  :  overwrites current active preset", l | r,
          { 595, 1, 61, 19 } },
        { KwPluginMenuPanel::saveAsButton, "Save as", "saveas", "Save as  :  creats a preset with a new name", l,
          { 656, 1, 81, 19 } },
        { KwPluginMenuPanel::undoButton, "Undo", "undo", "Undo  :  negates the last edit", r, { 782, 2, 58, 18 } },
        { KwPluginMenuPanel::redoButton, "Redo", "redo", "Redo  :  negates the last redo", l, { 840, 2, 58, 18 } },
    };
    auto& bar = root().topBar;
    ASSERT_EQ (bar.getBounds().getWidth(), 906);
    for (const auto& row : rows)
    {
        auto& button = bar.buttons[(size_t) row.index];
        EXPECT_EQ (button.getButtonText(), row.text) << row.text;
        EXPECT_EQ (button.getComponentID(), row.id) << row.text;
        EXPECT_EQ (button.getTooltip(), row.tooltip) << row.text;
        EXPECT_EQ (button.getConnectedEdgeFlags(), row.edges) << row.text;
        EXPECT_EQ (button.getBounds(), row.bounds) << row.text;
    }

    // The next arrow is the previous one mirrored about its centre line.
    const auto mirror = bar.buttons[KwPluginMenuPanel::nextButton].getTransform();
    EXPECT_FLOAT_EQ (mirror.mat00, -1.0f);
    EXPECT_FLOAT_EQ (mirror.mat02, 1166.0f);
    // The call-out target starts at Save as's x of 656, at y 20, just below the buttons' row (1 +
    // 19).
    EXPECT_EQ (bar.saveCallOutTarget(), juce::Rectangle<int> (656, 20, 61, 19));
}

// The preset button's text follows presetNameValue through a queued update, hence the message loop
// runs after each change. An empty name leaves the last text in place.
TEST_F (PluginEditorTest, TopBarFollowsThePresetNameButKeepsItWhenTheNameEmpties)
{
    auto& presetButton = root().topBar.buttons[KwPluginMenuPanel::presetButton];
    processor->presetNameValue = "Warm";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (presetButton.getButtonText(), "Warm");
    processor->presetNameValue = "";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (presetButton.getButtonText(), "Warm");
}

TEST_F (PluginEditorTest, UndoAndRedoStepThroughTheParameterHistory)
{
    auto& bar = root().topBar;
    // Nothing to undo or redo yet: the clicks change nothing.
    bar.buttons[KwPluginMenuPanel::undoButton].triggerClick();
    bar.buttons[KwPluginMenuPanel::redoButton].triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // A real parameter of the low band's controls, changed as a host gesture would change it.
    auto* gain = processor->getValueTreeState()->getParameter ("low_bandctrl_in");
    ASSERT_NE (gain, nullptr);
    const float before = gain->getValue();
    const auto nameBefore = processor->presetNameValue.toString();
    // Starting a new transaction before the gesture keeps the edit in an undo step of its own.
    processor->undoManager.beginNewTransaction();
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (0.9f);
    gain->endChangeGesture();
    // The store records the change into the history when it next syncs its tree, on a timer
    // that slows down while nothing changes.
    ASSERT_TRUE (kwtest::runMessageLoopUntil ([this] { return processor->undoManager.canUndo(); }));
    // The next gesture begins before the edit's "*" is shown: the "*" still goes with the edit.
    processor->undoManager.beginNewTransaction();

    bar.buttons[KwPluginMenuPanel::undoButton].triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // Undo restores both the value and the name as it was before the edit, with no "*" added.
    EXPECT_NEAR (gain->getValue(), before, 1e-6);
    EXPECT_EQ (processor->presetNameValue.toString(), nameBefore);
    bar.buttons[KwPluginMenuPanel::redoButton].triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_NEAR (gain->getValue(), 0.9f, 1e-6);
    // Redo brings back the value and the trailing "*" that marks the preset as edited.
    EXPECT_TRUE (processor->presetNameValue.toString().endsWithChar ('*'));
    // Still undoable in one step, and nothing shows a "*" later.
    bar.buttons[KwPluginMenuPanel::undoButton].triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    EXPECT_NEAR (gain->getValue(), before, 1e-6);
    EXPECT_EQ (processor->presetNameValue.toString(), nameBefore);
}

TEST_F (PluginEditorTest, SaveCallOutAsksWithTwoButtons)
{
    // The call-out content is built directly here, with the top bar as its owner, to check its own
    // layout before the real Save click below.
    KwOverWritePresetWndw content (root().topBar, "Overwrite existing file?", juce::Colour (0xff248984),
                                   juce::Colours::white, {}, {}, {}, {});
    kwtest::layOut (content, 226, 126);
    EXPECT_EQ (content.textArea, juce::Rectangle<int> (18, 26, 190, 19));
    // The two buttons are 74 wide at x 22 and 130, leaving 22 px on each side of the 226 px width
    // (130 + 74 = 204, and 226 − 204 = 22).
    EXPECT_TRUE (kwtest::boundsAre (content, { { "Overwrite", { 22, 72, 74, 30 } },
                                               { "Save as new", { 130, 72, 74, 30 } } }));
    EXPECT_EQ (content.overwriteButton.getCommandID(), KwOverWritePresetWndw::overwriteCommand);
    EXPECT_EQ (content.saveAsNewButton.getCommandID(), KwOverWritePresetWndw::saveAsNewCommand);
    kwtest::render (content, 2.0f, "save-callout");

    // At the design size the call-out is 226 x 126 and opens beside the Save button; it asks only
    // where the current preset has a file to overwrite.
    juce::TemporaryFile presetFile (".zip");
    // The current preset needs an existing file, since the call-out is asked only when there is
    // one to overwrite.
    ASSERT_TRUE (presetFile.getFile().create());
    processor->currentPresetPath = presetFile.getFile().getFullPathName();
    // onClick is called directly because triggerClick posts its click to the message queue. This
    // way the call-out is open when the search below runs.
    root().topBar.buttons[KwPluginMenuPanel::saveButton].onClick();
    juce::CallOutBox* box = nullptr;
    // The box is looked for among the root panel's children, so it is attached inside the window
    // rather than to the desktop. The last match wins.
    for (auto* child : root().getChildren())
        if (auto* b = dynamic_cast<juce::CallOutBox*> (child))
            box = b;
    ASSERT_NE (box, nullptr);
    auto* shown = dynamic_cast<KwOverWritePresetWndw*> (box->getChildComponent (0));
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getLocalBounds(), juce::Rectangle<int> (0, 0, 226, 126));
    EXPECT_EQ (shown->message, "Overwrite existing file?");
    EXPECT_TRUE (root().getLocalBounds().contains (box->getBounds()));
}

TEST_F (PluginEditorTest, AboutOverlayCoversTheWindowUntilClicked)
{
    editor->menuItemSelected (KwMainMenuHandler::aboutId);
    auto* about = editor->getMessageWindow();
    ASSERT_NE (about, nullptr);
    // The overlay covers the whole window, strip included. Its box is centred, with 234 + 682 +
    // 234 = 1150 and 234 + 202 + 234 = 670, and the text area is inset 30 px on each side (682 −
    // 60 = 622).
    EXPECT_EQ (about->getBounds(), juce::Rectangle<int> (0, 0, 1150, 670));
    EXPECT_EQ (about->boxArea, juce::Rectangle<int> (234, 234, 682, 202));
    EXPECT_EQ (about->textArea, juce::Rectangle<int> (264, 264, 622, 128));
    // A higher child index than the status line puts the overlay above it.
    EXPECT_GT (editor->getIndexOfChildComponent (about), editor->getIndexOfChildComponent (&editor->tooltipLabel));
    EXPECT_TRUE (about->isVisible());

    const auto image = kwtest::render (*editor, 1.0f, "editor-about");
    // The probes at 5,5 and 1140,660 lie outside the box and must be black. The one at 240,240
    // lies inside the box and shows its colour.
    EXPECT_TRUE (kwtest::pixelsAre (image, { { 5, 5, juce::Colour (0xff000000) },
                                             { 240, 240, juce::Colour (0xff248984) },
                                             { 1140, 660, juce::Colour (0xff000000) } }));

    const juce::Point<float> outside (20.0f, 20.0f);
    // A click outside the box, at 20,20, dismisses the overlay.
    about->mouseDown (kwtest::mouseEventAt (*about, outside, outside));
    EXPECT_FALSE (about->isVisible());
    // Once hidden, the overlay is moved to child index 0, behind the root panel.
    EXPECT_EQ (editor->getChildComponent (0), about);
}

TEST_F (PluginEditorTest, AboutTextKeepsToTenLines)
{
    juce::StringArray lines;
    // Fourteen lines, four more than the text area is kept to.
    for (int i = 0; i < 14; ++i)
        lines.add ("line " + juce::String (i));
    editor->showMessageWindow (lines.joinIntoString ("\n"));
    auto* about = editor->getMessageWindow();
    ASSERT_NE (about, nullptr);
    kwtest::render (*about, 1.0f, "about-long");

    // Nothing drawn outside the text area: the box below it, black above the box.
    const auto image = kwtest::render (*about, 1.0f);
    const auto& text = about->textArea;
    std::vector<kwtest::PixelProbe> probes;
    // Probing every third column, the row 2 px below the text area must show only box colour and
    // the row 3 px above the box only black, so no text line spilled out of the text area.
    for (int x = text.getX(); x < text.getRight(); x += 3)
    {
        probes.push_back ({ x, text.getBottom() + 2, juce::Colour (0xff248984) });
        probes.push_back ({ x, about->boxArea.getY() - 3, juce::Colour (0xff000000) });
    }
    EXPECT_TRUE (kwtest::pixelsAre (image, probes));
}

// busyBefore means a preset load was already started before the drop. interested means the drag
// check accepts the file, and queued means the drop left a processor state pending.
struct DropRow
{
    const char* name;
    bool busyBefore;
    bool interested;
    bool queued;
};

TEST_F (PluginEditorTest, TakesDroppedZipArchivesOnlyWhileNoLoadRuns)
{
    // A real preset archive holding the current state.
    const auto folder = home.get().getChildFile ("drops");
    folder.createDirectory();
    const auto state = processor->getXmlStateForSaveingPreset();
    // Both names hold a real archive, so the upper-case row is refused by its name alone, not by
    // its content.
    for (const auto* name : { "Preset.zip", "Preset.ZIP" })
    {
        const auto target = KwPresetArchive::forChosenFile (folder.getChildFile (name));
        ASSERT_TRUE (target.has_value());
        ASSERT_TRUE (KwPresetArchive::write (state, { target->entry, folder.getChildFile (name) }).wasOk());
    }
    folder.getChildFile ("notes.txt").replaceWithText ("not a preset");

    // The busy row is still accepted by the drag check but queues nothing. Missing.zip is accepted
    // by its name but queues nothing because there is no file to read.
    const DropRow rows[] = {
        { "Preset.zip", false, true, true },
        { "Preset.ZIP", false, false, false },
        { "notes.txt", false, false, false },
        { "Preset.zip", true, true, false },
        { "Missing.zip", false, true, false },
    };
    for (const auto& row : rows)
    {
        // A fresh window for each row, so one row's busy state does not carry into the next.
        editor.reset();
        editor = openEditor();
        if (row.busyBefore)
            editor->filesDropped ({ folder.getChildFile ("Missing.zip").getFullPathName() }, 0, 0);
        ASSERT_EQ (editor->isPresetLoadBusy(), row.busyBefore) << row.name;
        // Cleared so the path check below reflects only this row's drop.
        processor->currentPresetPath = {};

        const juce::StringArray files { folder.getChildFile (row.name).getFullPathName() };
        EXPECT_EQ (editor->isInterestedInFileDrag (files), row.interested) << row.name;
        editor->filesDropped (files, 10, 10);
        EXPECT_EQ (processor->isStatePending(), row.queued) << row.name;
        if (row.queued)
            processor->timerCallback (Vuvozir2AudioProcessor::applyQueuedStateTimer);
        EXPECT_EQ (processor->currentPresetPath == files[0], row.queued) << row.name;
        processor->timerCallback (Vuvozir2AudioProcessor::fadeInTimer);
    }
    // An empty file list is never of interest.
    EXPECT_FALSE (editor->isInterestedInFileDrag ({}));
}

TEST_F (PluginEditorTest, StatusLineShowsTheTooltipUnderTheMouse)
{
    auto& line = editor->tooltipLabel;
    auto& save = root().topBar.buttons[KwPluginMenuPanel::saveButton];
    // getTipFor returns a component's tooltip, and an empty text for one without a tooltip or for
    // null.
    EXPECT_EQ (line.getTipFor (&save), "Save  :  overwrites current active preset");
    EXPECT_EQ (line.getTipFor (&root().logoLabels[0]), "");
    EXPECT_EQ (line.getTipFor (nullptr), "");

    // A modal component keeps the tooltips of what lies outside it.
    juce::Component modal;
    // While another component is modal, controls outside it yield no tip. Once it leaves the modal
    // state, the tip returns.
    modal.enterModalState (false);
    EXPECT_EQ (line.getTipFor (&save), "");
    modal.exitModalState (0);
    EXPECT_EQ (line.getTipFor (&save), "Save  :  overwrites current active preset");
}

// The mouse source remembers the last control it saw; when the host hides the window or shows it
// again with the pointer elsewhere, that control's tip must not stay on the line.
TEST_F (PluginEditorTest, StatusLineDropsTheTipOnceThePointerIsOffTheControl)
{
    auto& line = editor->tooltipLabel;
    auto& save = root().topBar.buttons[KwPluginMenuPanel::saveButton];
    const auto onSave = save.getScreenBounds().getCentre().toFloat();
    // getTipAt also needs the screen point to lie on the control. 400 px below the 19 px tall Save
    // button is off it, so the tip is empty.
    EXPECT_EQ (line.getTipAt (&save, onSave), "Save  :  overwrites current active preset");
    EXPECT_EQ (line.getTipAt (&save, onSave + juce::Point<float> (0.0f, 400.0f)), "");
    EXPECT_EQ (line.getTipAt (nullptr, onSave), "");

    editor->setVisible (true);
    line.setText ("Randomize : a tip from before", juce::dontSendNotification);
    // Hiding the window clears the line, and showing it again clears a tip left there meanwhile.
    editor->setVisible (false);
    EXPECT_EQ (line.getText(), "");
    line.setText ("Randomize : a tip from before", juce::dontSendNotification);
    editor->setVisible (true);
    EXPECT_EQ (line.getText(), "");
}

// A host may close the window while an alert, a question, a chooser or the Save call-out is open
// over it: every one of them goes with the window, at once, and nothing of them stays modal or on
// the desktop to be drawn or answered later.
TEST_F (PluginEditorTest, ClosingTheWindowTakesDownWhatItOpened)
{
    // An existing file to choose in Save as, so the editor asks before overwriting it.
    const juce::TemporaryFile existing (".zip");
    existing.getFile().replaceWithText ("taken");
    using Opener = std::function<juce::Component* (Vuvozir2AudioProcessorEditor&)>;
    // The Save as chooser is found as the newest component on the desktop, taken as the last in
    // desktop order.
    static const auto newestOnDesktop = []
    {
        auto& desktop = juce::Desktop::getInstance();
        return desktop.getNumComponents() > 0 ? desktop.getComponent (desktop.getNumComponents() - 1) : nullptr;
    };
    const auto unitPanel = [] (Vuvozir2AudioProcessorEditor& e) -> VuVOZIR2_FxUnit_MainPanel&
    { return *e.getMainPanel()->bandPanels[0]->fxPanel->unitPanels[0]; };
    const struct
    {
        const char* what;
        Opener open;
    } rows[] = {
        { "folder alert",
          [] (auto& e) -> juce::Component*
          {
              e.menuItemSelected (KwMainMenuHandler::openPresetFolderId);
              // Exactly one open alert is required, so a missing or doubled alert fails the row.
              return e.getOpenAlerts().getNumOpen() == 1 ? e.getOpenAlerts().getOpen (0) : nullptr;
          } },
        { "overwrite question",
          [&] (auto& e) -> juce::Component*
          {
              e.saveAsChosen (existing.getFile());
              return e.getOpenAlerts().getNumOpen() == 1 ? e.getOpenAlerts().getOpen (0) : nullptr;
          } },
        { "save as chooser",
          [] (auto& e)
          {
              e.menuItemSelected (KwMainMenuHandler::saveAsId);
              return newestOnDesktop();
          } },
        { "folder chooser",
          [this] (auto& e) -> juce::Component*
          {
              e.menuItemSelected (KwMainMenuHandler::setPresetFolderId);
              return processor->folderChooser.getWindow();
          } },
        { "save call-out",
          [] (auto& e) -> juce::Component*
          {
              e.getMainPanel()->topBar.openSaveCallOut();
              return e.getMainPanel()->topBar.getSaveCallOut();
          } },
        { "unit preset alert",
          [&] (auto& e) -> juce::Component*
          {
              auto& unit = unitPanel (e);
              unit.presetFolder = missingFolder ("unit");
              unit.presetMenuHandler (KwFxUnitMenuHandler::openFolderId, &unit);
              return unit.alerts.getNumOpen() == 1 ? unit.alerts.getOpen (0) : nullptr;
          } },
    };

    for (const auto& row : rows)
    {
        // A missing preset folder makes the folder items raise alerts. The check at the end of the
        // row proves that no late answer changed it.
        processor->presetLocationValue = missingFolder ("preset");
        // The window was closed at the end of the previous row, so it is reopened here.
        if (editor == nullptr)
            editor = openEditor();
        const int desktopBefore = juce::Desktop::getInstance().getNumComponents();

        // A SafePointer turns null once its component is deleted, which is how the row sees that
        // closing the window removed what it opened.
        juce::Component::SafePointer<juce::Component> opened (row.open (*editor));
        ASSERT_NE (opened.getComponent(), nullptr) << row.what;
        EXPECT_TRUE (opened->isVisible()) << row.what;

        editor.reset();
        EXPECT_EQ (opened.getComponent(), nullptr) << row.what;
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << row.what;
        // The desktop holds the same number of components as before the opener ran, so nothing
        // opened was left on it.
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopBefore) << row.what;
        // Late answers from the framework's queues find nothing to answer into.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (processor->presetLocationValue.toString(), missingFolder ("preset")) << row.what;
    }
}

// An alert is answered by its button and then goes; the window stays usable meanwhile.
TEST_F (PluginEditorTest, AnAlertGoesOnceAnswered)
{
    // Opening a preset folder that does not exist raises an alert in the window's own list.
    processor->presetLocationValue = missingFolder ("preset");
    editor->menuItemSelected (KwMainMenuHandler::openPresetFolderId);
    ASSERT_EQ (editor->getOpenAlerts().getNumOpen(), 1);
    // Asked again, the same alert comes forward instead of a second one over it.
    editor->menuItemSelected (KwMainMenuHandler::openPresetFolderId);
    ASSERT_EQ (editor->getOpenAlerts().getNumOpen(), 1);
    auto* alert = editor->getOpenAlerts().getOpen (0);
    // The alert is not modal, so the rest of the window still takes input while it is open.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // A window of the plug-in's window, not one kept above every window of the desktop.
    EXPECT_FALSE (alert->isAlwaysOnTop());

    juce::TextButton* ok = nullptr;
    // The last TextButton child is taken as the alert's answer button.
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            ok = button;
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->getButtonText(), "OK");
    ok->triggerClick();
    // The alert goes away through the message queue, so the loop runs before the count is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (editor->getOpenAlerts().getNumOpen(), 0);
}

TEST_F (PluginEditorTest, RecordsStripLocksAndScrollPositionsInTheUiState)
{
    auto ui = processor->getUiStateTree();
    // Lock states are four "_"-separated tokens: the three bands, then the master (compare shown
    // below).
    ui.setProperty ("lockStates", "0_0_0_0", nullptr);
    editor->setBandLockState (3, true);
    EXPECT_EQ (ui["lockStates"].toString(), "0_0_0_1");
    editor->setBandLockState (0, true);
    EXPECT_EQ (ui["lockStates"].toString(), "1_0_0_1");
    // A strip that does not exist changes nothing.
    editor->setBandLockState (4, true);
    editor->setBandLockState (-1, true);
    EXPECT_EQ (ui["lockStates"].toString(), "1_0_0_1");

    // The view position is stored under bandViewPos plus index + 1, so index 1 writes
    // bandViewPos2. Index 3 writes nothing.
    editor->setViewPos (1, 120.5);
    EXPECT_EQ (ui["bandViewPos2"].toString(), "120.5");
    editor->setViewPos (3, 7.0);
    EXPECT_FALSE (ui.hasProperty ("bandViewPos4"));
}

TEST_F (PluginEditorTest, RecordsMinimisedUnitsTokenByToken)
{
    auto ui = processor->getUiStateTree();
    ui.setProperty ("fxHideStates2", "0_1_1_1_1", nullptr);
    // Band 1 writes fxHideStates2, and unit 2 is its third token. Setting it hidden where it
    // already reads "1" leaves the text as it was, and showing it turns that token to "0".
    editor->fxHideStateIsChanged (1, 2, true);
    EXPECT_EQ (ui["fxHideStates2"].toString(), "0_1_1_1_1");
    editor->fxHideStateIsChanged (1, 2, false);
    EXPECT_EQ (ui["fxHideStates2"].toString(), "0_1_0_1_1");
}

// What an open window shows after a state load, read straight from the panels.
struct ShownState
{
    std::array<int, 5> lowOrder;
    std::array<bool, 5> midMinimised;
    int highViewPos;
    std::array<bool, 4> locks;
};

class PluginEditorRefresh : public PluginEditorTest
{
protected:
    ShownState shown()
    {
        auto& r = root();
        ShownState s {};
        s.lowOrder = r.bandPanels[0]->fxPanel->unitOrder;
        for (int unit = 0; unit < 5; ++unit)
            s.midMinimised[(size_t) unit] = r.bandPanels[1]->fxPanel->unitPanels[unit]->minimiseButton.getToggleState();
        s.highViewPos = r.bandPanels[2]->viewPos;
        for (int band = 0; band < 3; ++band)
            s.locks[(size_t) band] = r.bandPanels[band]->bandCtrlPanel.lockButton.getToggleState();
        s.locks[3] = r.masterPanel->masterCtrlPanel.lockButton.getToggleState();
        return s;
    }

    // Writes the texts as a loaded state would hold them and lets the end of the load reach the window.
    void load (const juce::String& order, const juce::String& hidden, const juce::String& viewPos,
               const juce::String& locks)
    {
        auto ui = processor->getUiStateTree();
        // fxOrder1 feeds the low band, fxHideStates2 the mid band and bandViewPos3 the high band,
        // matching what shown reads back.
        ui.setProperty ("fxOrder1", order, nullptr);
        ui.setProperty ("fxHideStates2", hidden, nullptr);
        ui.setProperty ("bandViewPos3", viewPos, nullptr);
        ui.setProperty ("lockStates", locks, nullptr);
        // Ticking the state-load end timer marks the load as done. The loop then lets the refresh
        // reach the panels.
        processor->timerCallback (Vuvozir2AudioProcessor::stateLoadEndTimer);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }
};

TEST_F (PluginEditorRefresh, EveryStateLoadShowsOrdersMinimisedUnitsScrollAndLocks)
{
    // Laid out at the design size first, so the unit stacks have real positions to compare.
    kwtest::layOut (*editor, 1150, 670);
    load ("4_3_2_1_0", "0_1_1_1_1", "40", "1_0_0_1");
    auto s = shown();
    EXPECT_EQ (s.lowOrder, (std::array<int, 5> { 4, 3, 2, 1, 0 }));
    EXPECT_EQ (s.midMinimised, (std::array<bool, 5> { false, true, true, true, true }));
    EXPECT_EQ (s.highViewPos, 40);
    EXPECT_EQ (s.locks, (std::array<bool, 4> { true, false, false, true }));

    // The low stack shows unit 5 on top now.
    auto& low = *root().bandPanels[0]->fxPanel;
    // With order 4_3_2_1_0 the fifth unit comes first, so it sits higher than the first unit.
    EXPECT_LT (low.unitPanels[4]->getY(), low.unitPanels[0]->getY());

    load ("0_1_2_3_4", "0_0_0_0_0", "0", "0_0_0_0");
    s = shown();
    EXPECT_EQ (s.lowOrder, (std::array<int, 5> { 0, 1, 2, 3, 4 }));
    // Empty braces give all false, meaning no unit minimised and no strip locked.
    EXPECT_EQ (s.midMinimised, (std::array<bool, 5> {}));
    EXPECT_EQ (s.highViewPos, 0);
    EXPECT_EQ (s.locks, (std::array<bool, 4> {}));
}

struct BadTexts
{
    const char* order;
    const char* hidden;
    const char* viewPos;
    const char* locks;
};

TEST_F (PluginEditorRefresh, BadTextsKeepWhatIsShown)
{
    kwtest::layOut (*editor, 1150, 670);
    // A good load first, so each bad row has known values that must stay shown.
    load ("2_0_1_3_4", "1_0_1_0_1", "12", "0_1_0_0");
    const auto before = shown();

    // Each row breaks every field. Orders have a repeated index, too few tokens, an index of 5,
    // letters, −1, or are empty. Hidden texts have the wrong token count, letters, a 2, or empty
    // tokens. Lock texts have the wrong count or junk. Scroll texts are nan, inf, −inf or empty.
    const BadTexts rows[] = {
        { "0_0_1_2_3", "0_1_1", "nan", "0_1_0_0_1_1_1" },
        { "0_1_2_3", "0_1_1_1_1_1", "inf", "0_1_0_0" },
        { "5_4_3_2_1", "a_b_c_d_e", "-inf", "0_1" },
        { "x_y_z_w_v", "2_0_0_0_0", "", "0_1_0_0_junk" },
        { "-1_0_1_2_3", "_____", "12", "0_1_0_0" },
        { "", "", "12", "0_1_0_0" },
    };
    for (const auto& row : rows)
    {
        load (row.order, row.hidden, row.viewPos, row.locks);
        const auto s = shown();
        EXPECT_EQ (s.lowOrder, before.lowOrder) << row.order;
        EXPECT_EQ (s.midMinimised, before.midMinimised) << row.hidden;
        EXPECT_EQ (s.locks, before.locks) << row.locks;
    }
    // Scroll texts that are no number show the top; the last row brings a good one back.
    EXPECT_EQ (shown().highViewPos, 12);
}

// At each scale the image is 1150 × scale wide. The probe at 3,662 scaled lies in the status
// strip, left of the info icon at x 9.
TEST_F (PluginEditorTest, RendersTheWholeWindowAtSeveralScales)
{
    for (const auto scale : { 0.5f, 1.0f, 2.0f })
    {
        const auto image = kwtest::render (*editor, scale, "editor-" + juce::String (scale));
        ASSERT_EQ (image.getWidth(), (int) (1150 * scale));
        // The status strip's background left of the info icon.
        EXPECT_TRUE (kwtest::pixelsAre (image, { { (int) (3 * scale), (int) (662 * scale), juce::Colour (0xff262624) } }));
    }
}

// Five rounds each close the window with the overlay and the Save call-out open, then reopen it.
TEST_F (PluginEditorTest, ClosesCleanlyWhileTheCallOutAndOverlayAreOpen)
{
    for (int i = 0; i < 5; ++i)
    {
        editor->menuItemSelected (KwMainMenuHandler::aboutId);
        root().topBar.openSaveCallOut();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        editor.reset();
        editor = openEditor();
    }
    // Drains any messages the closed windows left queued, so the test also covers their delivery
    // after teardown.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace

// The plug-in and preset menus are sized as the content is drawn, which keeps the design's ratio
// inside whatever size the host gives: a host's wide, short window gets the content's menus, in
// one column that fits the window, never split into columns of cut-off items.
TEST_F (PluginEditorTest, MenusFollowTheContentsScale)
{
    // Three archives give the preset menu items to lay out.
    const auto folder = home.get().getChildFile ("presets");
    folder.createDirectory();
    const auto state = processor->getXmlStateForSaveingPreset();
    for (const auto* name : { "Alpha.zip", "Beta.zip", "Gamma.zip" })
    {
        const auto target = KwPresetArchive::forChosenFile (folder.getChildFile (name));
        ASSERT_TRUE (target.has_value());
        ASSERT_TRUE (KwPresetArchive::write (state, *target).wasOk());
    }
    processor->presetLocationValue = folder.getFullPathName();

    struct Row
    {
        int width, height;
        int itemHeight, minimumWidth; // 0.024 and 0.2 of the content's width
    };
    // 1400 × 500 fits content 858 × 500 (500 × 1150 / 670 = 858.2). That gives items 0.024 × 858 =
    // 20.6 → 20 tall and 0.2 × 858 = 171.6 → 171 wide. At 1150 wide it is 27.6 → 27 and 230.
    const Row rows[] = {
        { 1150, 670, 27, 230 },
        { 575, 335, 13, 115 },
        { 1400, 500, 20, 171 }, // content 858 x 500
        { 1900, 500, 20, 171 },
    };
    auto& bar = root().topBar;
    for (const auto& row : rows)
        for (const auto which : { KwPluginMenuPanel::menuButton, KwPluginMenuPanel::presetButton })
        {
            // The window is sized before each menu opens, so the menu is measured against this
            // row's content.
            editor->setSize (row.width, row.height);
            if (which == KwPluginMenuPanel::menuButton)
                editor->openPluginMenu (&bar.buttons[(size_t) which]);
            else
                editor->openPresetMenu (&bar.buttons[(size_t) which]);

            juce::Component* menu = nullptr;
            // The menu is looked up among the editor's children by the name "menu", so it must be
            // attached inside the window.
            for (auto* child : editor->getChildren())
                if (child->getName() == "menu")
                    menu = child;
            ASSERT_NE (menu, nullptr) << row.width << "x" << row.height;

            int tallest = 0;
            std::set<int> columns;
            for (auto* item : menu->getChildren())
            {
                tallest = juce::jmax (tallest, item->getHeight());
                // Each distinct item x counts as a column, and exactly one is allowed.
                columns.insert (item->getX());
                // Each item must be at least the minimum width less 4 px.
                EXPECT_GE (item->getWidth(), row.minimumWidth - 4) << row.width << "x" << row.height;
            }
            EXPECT_EQ (tallest, row.itemHeight) << row.width << "x" << row.height << " menu " << which;
            EXPECT_EQ (columns.size(), 1u) << row.width << "x" << row.height << " menu " << which;
            EXPECT_TRUE (editor->getLocalBounds().contains (menu->getBounds()))
                << row.width << "x" << row.height << " menu " << which;

            // Closing the menu and draining the queue leaves no menu for the next iteration's
            // search to find.
            juce::PopupMenu::dismissAllActiveMenus();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
}

// Alerts and questions over the window: the same one asked again comes forward instead of a
// second copy over it; a different one stands down and right of those already open, whoever
// opened them (the window or a unit), so both can be read.
TEST_F (PluginEditorTest, AQuestionAskedAgainComesForwardAndADifferentOneStandsAside)
{
    // Missing folders for the window and the unit, plus an existing file for the unit's save, give
    // three different alerts to raise.
    processor->presetLocationValue = missingFolder ("preset");
    auto& unit = *root().bandPanels[0]->fxPanel->unitPanels[0];
    unit.presetFolder = missingFolder ("unit");
    const auto existing = home.get().getChildFile ("Bright.kworvx");
    ASSERT_TRUE (existing.replaceWithText ("taken"));

    std::vector<juce::Component::SafePointer<juce::Component>> shown;
    const auto newest = [] (const KwOwnedAlerts& alerts) -> juce::Component*
    { return alerts.getNumOpen() > 0 ? alerts.getOpen (alerts.getNumOpen() - 1) : nullptr; };
    const struct
    {
        const char* what;
        std::function<void()> ask;
        const KwOwnedAlerts& alerts;
        int openAfter;
        bool isNew;
    } rows[] = {
        { "replace question", [&] { unit.presetSaveFileChosen (existing, &unit); }, unit.alerts, 1, true },
        { "the same question", [&] { unit.presetSaveFileChosen (existing, &unit); }, unit.alerts, 1, false },
        { "the window's folder alert", [&] { editor->menuItemSelected (KwMainMenuHandler::openPresetFolderId); },
          editor->getOpenAlerts(), 1, true },
        { "the unit's folder alert", [&] { unit.presetMenuHandler (KwFxUnitMenuHandler::openFolderId, &unit); },
          unit.alerts, 2, true },
        { "the window's folder alert again",
          [&] { editor->menuItemSelected (KwMainMenuHandler::openPresetFolderId); }, editor->getOpenAlerts(), 1,
          false },
    };
    for (const auto& row : rows)
    {
        row.ask();
        EXPECT_EQ (row.alerts.getNumOpen(), row.openAfter) << row.what;
        auto* alert = newest (row.alerts);
        ASSERT_NE (alert, nullptr) << row.what;
        EXPECT_TRUE (alert->isVisible()) << row.what;
        if (row.isNew)
            shown.emplace_back (alert);
    }

    // Three distinct alerts were shown: the unit's replace question, the window's folder alert and
    // the unit's folder alert.
    ASSERT_EQ (shown.size(), 3u);
    const auto first = shown[0]->getScreenBounds().getCentre();
    // The first alert is centred on the window. The i-th later one is offset by i × cascadeStep in
    // both x and y, across both owners' lists.
    EXPECT_EQ (first, editor->getScreenBounds().getCentre());
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ (shown[i]->getScreenBounds().getCentre() - first,
                   juce::Point<int> ((int) i, (int) i) * KwWindowTie::cascadeStep)
            << i;
}
