/*
 * Builds one band's column, with the control strip on top and a scrolling stack of effect units in
 * a viewport below it. The constructor restores the units' order and minimised states from
 * underscore-separated strings, and the scroll position from initialViewPos. Each scroll restarts
 * a one-shot timer whose callback hands the settled position to the editor. The destructor writes
 * the final position straight into the state's uistate child once the delayed flag allows it. A
 * listener on the state-loading value refreshes the strip's lock after each change.
 */
#include "VuVOZIR2_BandUnitMainPanel.h"

#include "KwPanelGeometry.h"
#include "KwStripControls.h"
#include "plugin/UiStateStore.h"
#include "plugin/UiStateText.h"
#include "widgets/KwWindowLink.h"

namespace
{
const char* const bandWords[] { "low", "mid", "high" };

// Splits on underscores and treats double quotes as quote characters, so "2_0_1_4_3" gives five
// tokens.
juce::StringArray tokensOf (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, "_", "\"");
    return tokens;
}
} // namespace

VuVOZIR2_BandUnitMainPanel::VuVOZIR2_BandUnitMainPanel (int bandIndex, juce::AudioProcessorValueTreeState& apvts,
                                                        KwMeterLevel& left, KwMeterLevel& right, juce::String fxOrder,
                                                        juce::String fxHideStates, double initialViewPos, bool locked,
                                                        juce::String fxUnitPresetFolder,
                                                        const juce::Value& stateLoading)
    : band (bandIndex),
      viewPos ((int) initialViewPos),
      bandCtrlPanel (bandIndex, left, right, locked),
      state (apvts)
{
    addAndMakeVisible (bandCtrlPanel);

    auto stack = std::make_unique<VuVOZIR2_FxPanelMain> (band);
    for (int unit = 0; unit < VuVOZIR2_FxPanelMain::numUnits; ++unit)
    {
        // Unit names are the band word plus a 1-based index, for example "mid1" for band 1, unit
        // 0. bandWords has three entries, so band must be 0, 1 or 2.
        stack->unitNames.add (juce::String (bandWords[band]) + juce::String (unit + 1));
        auto* panel = stack->unitPanels.add (
            new KwBandUnitPanel (apvts, band, unit, fxUnitPresetFolder, stateLoading));
        stack->addAndMakeVisible (panel);
    }

    // An order that is not the five units once each keeps the default order.
    if (fxOrder.isNotEmpty())
    {
        const auto tokens = tokensOf (fxOrder);
        auto order = stack->unitOrder;
        // Tokens past numUnits are ignored and missing tokens keep the default entries.
        // Non-numeric tokens read as 0.
        for (int i = 0; i < tokens.size() && i < VuVOZIR2_FxPanelMain::numUnits; ++i)
            order[(size_t) i] = tokens[i].getIntValue();
        if (kw::uistate::isUnitOrder (order))
            stack->unitOrder = order;
    }

    if (fxHideStates.isNotEmpty())
    {
        const auto tokens = tokensOf (fxHideStates);
        // A token above zero starts that unit minimised, so "0_1" minimises only the second unit.
        // No notification is sent, so no click handler runs during the restore.
        for (int unit = 0; unit < tokens.size() && unit < stack->unitPanels.size(); ++unit)
            stack->unitPanels[unit]->minimiseButton.setToggleState (tokens[unit].getIntValue() > 0,
                                                                     juce::dontSendNotification);
    }

    // fxPanel is a non-owning pointer taken before ownership moves, and the stack then goes to the
    // viewport further down.
    fxPanel = stack.get();
    addAndMakeVisible (*fxPanel);
    addAndMakeVisible (viewport);

    viewport.setLookAndFeel (scrollLook);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);

    auto& scrollBar = viewport.getVerticalScrollBar();
    scrollBar.setAutoHide (false);
    scrollBar.addListener (this);
    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffbbbbbb));
    scrollBar.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0xffdaa12e));
    scrollBar.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    // Passing true makes the viewport delete the stack when it is removed or replaced.
    viewport.setViewedComponent (stack.release(), true);

    // A column that is opened and closed at once must not overwrite the stored position.
    juce::Component::SafePointer<VuVOZIR2_BandUnitMainPanel> self (this);
    juce::Timer::callAfterDelay (closeReportDelayMs, [self]
    {
        // The SafePointer is null if the column was destroyed before the delay ran out, and the
        // flag is then left untouched.
        if (self != nullptr)
            self->reportViewPosOnClose = true;
    });

    // referTo shares the underlying value, so changes made elsewhere to the state-loading flag
    // reach valueChanged here.
    stateLoadingWatch.referTo (stateLoading);
    stateLoadingWatch.addListener (this);
}

VuVOZIR2_BandUnitMainPanel::~VuVOZIR2_BandUnitMainPanel()
{
    // The listener is removed and the timer stopped first, so no callback runs against a column
    // that is being destroyed.
    stateLoadingWatch.removeListener (this);
    stopTimer();

    // The editor may be half torn down by now, so the last position goes straight into the
    // state, as the editor itself would store it.
    if (reportViewPosOnClose)
    {
        viewPos = viewport.getViewPositionY();
        kw::uistate::storeViewPos (state.state.getChildWithName ("uistate"), band, viewPos);
    }

    viewport.getVerticalScrollBar().removeListener (this);
    // Clearing the viewed component deletes the stack, because it was handed over with deletion
    // enabled. fxPanel would dangle after this, so it is reset to null.
    viewport.setViewedComponent (nullptr);
    fxPanel = nullptr;
}

void VuVOZIR2_BandUnitMainPanel::valueChanged (juce::Value&)
{
    // The lock is read back from the state rather than from the changed value itself.
    bandCtrlPanel.setLocked (KwStripControls::lockInState (state, band));
}

void VuVOZIR2_BandUnitMainPanel::setPopupState (bool on)
{
    // Walks the units in display order, and the null check skips any index that has no panel.
    for (const int unit : fxPanel->unitOrder)
    {
        if (auto* panel = fxPanel->unitPanels[unit])
        {
            panel->popupDispAll = on;
            panel->updatePopupState();
        }
    }

    if (auto* editor = KwStripControls::findEditor (*this))
        bandCtrlPanel.setPopupState (on, &editor->getWindowComponent());
}

void VuVOZIR2_BandUnitMainPanel::mouseDrag (const juce::MouseEvent& e)
{
    const int height = viewport.getHeight();
    // The scroll border is 2% of the viewport height, limited to 10–100 px, and the speed is 1%,
    // limited to 5–30. A 600 px viewport gives a border of 12 and a speed of 6.
    viewport.autoScroll (e.x, e.y, juce::jlimit (10, 100, (int) (0.02f * (float) height)),
                         juce::jlimit (5, 30, (int) (0.01f * (float) height)));
}

void VuVOZIR2_BandUnitMainPanel::paint (juce::Graphics& g)
{
    KwPanelGeometry::paintColumn (g, *theme, { bodyArea, unitArea, stripRect });
    g.setColour (juce::Colour (0x30ffffff));
    g.drawRect (unitArea, 1.0f);
}

void VuVOZIR2_BandUnitMainPanel::resized()
{
    resize_guiBounds();
    // One pixel short first, so the stack lays its units out even when its size stays.
    fxPanel->setSize (juce::jmax (0, stackRect.getWidth() - 1), juce::jmax (0, stackRect.getHeight() - 1));
    bandCtrlPanel.setBounds (stripRect);
    viewport.setBounds (viewportRect);
    fxPanel->setBounds (stackRect);
    // The stored position is applied after the stack has its new size, so it is set against the
    // current layout.
    viewport.setViewPosition (0, viewPos);
}

void VuVOZIR2_BandUnitMainPanel::timerCallback()
{
    // The timer restarts on every scroll, so only the position after scrolling pauses for
    // viewPosReportDelayMs reaches the editor. Without an editor, nothing is stored.
    stopTimer();
    auto* editor = KwStripControls::findEditor (*this);
    if (editor == nullptr)
        return;
    viewPos = viewport.getViewPositionY();
    editor->setViewPos (band, viewPos);
}

void VuVOZIR2_BandUnitMainPanel::resize_guiBounds()
{
    using G = KwPanelGeometry;
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();

    const auto column = G::column ((float) getWidth(), (float) getHeight());
    bodyArea = column.panel;
    unitArea = column.well;
    stripRect = column.strip;

    const auto units = unitArea.toNearestInt();
    // The viewport is inset 1 px on the left and 3 px at the top, with each inset capped by the
    // well's size. It is 2 px narrower and 8 px shorter than the well, clamped at zero.
    viewportRect = { units.getX() + juce::jmin (1, units.getWidth()), units.getY() + juce::jmin (3, units.getHeight()),
                     juce::jmax (0, units.getWidth() - 2), juce::jmax (0, units.getHeight() - 8) };

    // 0.028 of the stack's width, taken as the width the thinnest (3 px) bar leaves of this
    // viewport: the bar then has its size from the first layout on and keeps it in every later
    // layout at the same size, rather than waiting for a second layout to learn the width.
    constexpr int thinnestScrollBar = 3;
    int scrollBarThickness = G::trunc (0.028f, (float) (viewportRect.getWidth() - thinnestScrollBar));
    // Results under 4 fall back to the 3 px minimum.
    if (scrollBarThickness < 4)
        scrollBarThickness = thinnestScrollBar;
    viewport.setScrollBarThickness (scrollBarThickness);

    const int vh = viewportRect.getHeight();
    // Open units take 31.1% of the viewport height and minimised units 6.5%. The units fill the
    // viewport's width less the scroll bar and 2 px.
    const int openHeight = juce::jmax (0, G::trunc (0.311f, (float) vh));
    const int minimisedHeight = juce::jmax (0, G::trunc (0.065f, (float) vh));
    const int unitWidth = juce::jmax (0, viewportRect.getWidth() - scrollBarThickness - 2);

    // Empty rectangles are not kept; the next unit follows the last one kept.
    unitRects.clear();
    int totalHeight = 0;
    for (int i = 0; i < VuVOZIR2_FxPanelMain::numUnits; ++i)
    {
        // unitOrder maps each display slot to a unit index, so heights follow the displayed order
        // rather than the creation order.
        const int unitHeight = fxPanel->isMinimised (fxPanel->unitOrder[(size_t) i]) ? minimisedHeight : openHeight;
        totalHeight += unitHeight;
        // The first unit sits at y = 1 and each later one 3 px below the last rectangle kept. With
        // open units 100 px high, that gives y = 1, 104, 207.
        const int y = i == 0 ? 1 : (unitRects.isEmpty() ? 3 : unitRects.getRectangle (unitRects.getNumRectangles() - 1).getBottom() + 3);
        unitRects.addWithoutMerging ({ 1, y, unitWidth, unitHeight });
    }

    // The stack is as tall as the sum of the unit heights plus 12 px, and it leaves room for the
    // scroll bar.
    stackRect = { viewportRect.getX(), viewportRect.getY(), juce::jmax (0, viewportRect.getWidth() - scrollBarThickness),
                  totalHeight + 12 };
    fxPanel->unitBounds = unitRects;
}

bool VuVOZIR2_BandUnitMainPanel::isInterestedInDragSource (const SourceDetails&)
{
    // Accepting every drag source lets itemDragMove autoscroll for any drag. Drops themselves do
    // nothing here.
    return true;
}

void VuVOZIR2_BandUnitMainPanel::itemDropped (const SourceDetails&) {}

void VuVOZIR2_BandUnitMainPanel::itemDragMove (const SourceDetails& details)
{
    // The autoscroll border is half the dragged component's height, or 10 px without a source
    // component. The drag's y is made relative to the viewport and clamped at zero.
    const int border = details.sourceComponent != nullptr ? details.sourceComponent->getHeight() / 2 : 10;
    viewport.autoScroll (details.localPosition.x, juce::jmax (0, details.localPosition.y - viewport.getY()), border, 5);
}

void VuVOZIR2_BandUnitMainPanel::scrollBarMoved (juce::ScrollBar*, double)
{
    // Each move restarts the countdown, which defers reporting the position until scrolling
    // pauses.
    startTimer (viewPosReportDelayMs);
}
