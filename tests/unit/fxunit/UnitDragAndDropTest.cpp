#include "fxunit/KwFxUnitStackLink.h"
#include "fxunit/VuVOZIR2_FxUnit_MainPanel.h"
#include "plugin/ProcessorTestSupport.h"
#include "support/RenderSupport.h"

#include <gtest/gtest.h>

// Reordering, minimising and slot drops as a user does them: the plug-in window on the screen,
// a drag-and-drop container in it holding two band stacks and a modulation source, and mouse
// events entering through the window's peer, so the framework's own drag road runs.
namespace
{
constexpr int unitWidth = 280;
constexpr int unitHeight = 154; // an open unit in a band column of the design size
constexpr int unitGap = 3;

// Stands in for a band's stack: lays its five unit panels out from the top in its order.
class TestStack : public juce::Component,
                  public KwFxUnitStackLink
{
public:
    TestStack (juce::AudioProcessorValueTreeState& store, int bandIndex, const juce::Value& stateLoading)
        : band (bandIndex)
    {
        const char* const words[] = { "low", "mid", "high" };
        for (int unit = 0; unit < 5; ++unit)
        {
            names.add (words[band] + juce::String (unit + 1));
            addAndMakeVisible (units.add (new VuVOZIR2_FxUnit_MainPanel (store, band, unit, {}, stateLoading)));
        }
    }

    int getStackBand() const override { return band; }
    std::array<int, 5> getUnitOrder() const override { return order; }
    void setUnitOrder (const std::array<int, 5>& newOrder) override { order = newOrder; }
    juce::StringArray getUnitNames() const override { return names; }
    void layOutBandAgain() override
    {
        ++layouts;
        resized();
    }

    void resized() override
    {
        int y = 0;
        for (const int unit : order)
        {
            units[unit]->setBounds (0, y, unitWidth, unitHeight);
            y += unitHeight + unitGap;
        }
    }

    const int band;
    std::array<int, 5> order { 0, 1, 2, 3, 4 };
    juce::StringArray names;
    int layouts = 0;
    juce::OwnedArray<VuVOZIR2_FxUnit_MainPanel> units;
};

// A modulation source as the modulation section offers it: dragging it carries its name.
class SourceItem : public juce::Component
{
public:
    explicit SourceItem (juce::String sourceName) : name (std::move (sourceName)) {}

    void mouseDrag (const juce::MouseEvent&) override
    {
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
            if (! container->isDragAndDropActive())
                container->startDragging (name, this);
    }

    const juce::String name;
};

class DragHost : public juce::Component,
                 public juce::DragAndDropContainer
{
public:
    DragHost (juce::AudioProcessorValueTreeState& store, const juce::Value& stateLoading)
        : low (store, 0, stateLoading), mid (store, 1, stateLoading)
    {
        for (auto* child : std::initializer_list<juce::Component*> { &low, &mid, &lfo, &env })
            addAndMakeVisible (child);
        const int stackHeight = 5 * (unitHeight + unitGap);
        low.setBounds (0, 0, unitWidth, stackHeight);
        mid.setBounds (unitWidth + 10, 0, unitWidth, stackHeight);
        lfo.setBounds (0, stackHeight + 10, 40, 20);
        env.setBounds (50, stackHeight + 10, 40, 20);
        setSize (2 * unitWidth + 10, stackHeight + 40);
    }

    TestStack low, mid;
    SourceItem lfo { "lfo1" }, env { "env2" };
};

class UnitDragAndDrop : public ProcessorTest
{
protected:
    UnitDragAndDrop()
    {
        closeStartupWindow (*processor);
        editor.reset (processor->createEditorIfNeeded());
        host = std::make_unique<DragHost> (store(), processor->getStateLoadingValue());
        editor->setSize (editor->getWidth(), host->getHeight());
        editor->addAndMakeVisible (*host);
        host->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        settle (50);
    }

    ~UnitDragAndDrop() override
    {
        editor->removeChildComponent (host.get());
        host.reset();
        editor->removeFromDesktop();
        editor.reset();
    }

    juce::AudioProcessorValueTreeState& store() { return *processor->getValueTreeState(); }
    float value (const juce::String& id) { return store().getRawParameterValue (id)->load(); }

    static void settle (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    void send (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
    {
        const auto inWindow = editor->getLocalPoint (&target, local).toFloat();
        // The framework reads the pointer's screen position from the X server, so the pointer
        // really goes there; the button state comes with the event.
        juce::Desktop::setMousePosition (editor->localPointToGlobal (inWindow).roundToInt());
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation,
                                             juce::Time::currentTimeMillis());
    }

    // Presses at the centre of `from`, nudges, travels to the centre of `to` in steps, releases.
    void dragAndDrop (juce::Component& from, juce::Component& to)
    {
        const auto button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto start = from.getLocalBounds().getCentre();
        send (from, start, {});
        send (from, start, button);
        send (from, start + juce::Point<int> (1, 1), button);
        const auto end = editor->getLocalPoint (&to, to.getLocalBounds().getCentre());
        const auto begin = editor->getLocalPoint (&from, start);
        for (int step = 1; step <= 8; ++step)
            send (*editor, begin + (end - begin) * step / 8, button);
        send (*editor, end, {});
        // The framework removes the drag image on its own timer once the button is up, late on a
        // busy machine; no new drag starts while it is there.
        EXPECT_TRUE (kwtest::runMessageLoopUntil ([this] { return ! host->isDragAndDropActive(); }));
    }

    void click (juce::Component& target)
    {
        const auto centre = target.getLocalBounds().getCentre();
        send (target, centre, {});
        send (target, centre, juce::ModifierKeys::leftButtonModifier);
        send (target, centre, {});
        settle (10);
    }

    VuVOZIR2_FxUnit_MainPanel& unit (TestStack& stack, int index) { return *stack.units[index]; }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<DragHost> host;
};

TEST_F (UnitDragAndDrop, DraggingAUnitOntoAnotherGivesItThatPlace)
{
    struct Case
    {
        int dragged, target;
        std::array<int, 5> order;
        const char* text;
    };
    const Case cases[] = {
        { 3, 1, { 0, 3, 1, 2, 4 }, "0_3_1_2_4" },
        { 0, 2, { 1, 2, 0, 3, 4 }, "1_2_0_3_4" },
        { 4, 0, { 4, 0, 1, 2, 3 }, "4_0_1_2_3" },
    };
    auto& stack = host->mid;
    for (const auto& c : cases)
    {
        stack.setUnitOrder ({ 0, 1, 2, 3, 4 });
        stack.resized();
        const int layoutsBefore = stack.layouts;
        dragAndDrop (unit (stack, c.dragged).dragButton, unit (stack, c.target));

        EXPECT_EQ (stack.order, c.order) << c.dragged << " onto " << c.target;
        EXPECT_EQ (processor->getFxOrder (1), c.text) << "the window hands the order to the processor";
        EXPECT_EQ (stack.layouts, layoutsBefore + 1) << "the band is laid out again";
        EXPECT_EQ (unit (stack, c.dragged).getY(), unit (stack, c.target).getY() + (c.dragged < c.target ? 1 : -1) * (unitHeight + unitGap));
        for (auto* panel : stack.units)
            EXPECT_FALSE (panel->dragHover) << "no outline stays behind";
    }
    EXPECT_EQ (processor->getFxOrder (0), "0_1_2_3_4");
}

TEST_F (UnitDragAndDrop, ForeignDragsAndSurfaceDragsChangeNoOrder)
{
    auto& mid = host->mid;
    auto& low = host->low;

    // Another band's unit and a modulation source are refused by a unit panel.
    dragAndDrop (unit (low, 1).dragButton, unit (mid, 3));
    dragAndDrop (host->lfo, unit (mid, 3).powerButton);
    // A unit dropped on itself changes nothing; the panel's surface without its drag button
    // starts no drag at all.
    dragAndDrop (unit (mid, 2).dragButton, unit (mid, 2).powerButton);
    dragAndDrop (unit (mid, 0), unit (mid, 4));

    EXPECT_EQ (mid.order, (std::array<int, 5> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (low.order, (std::array<int, 5> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (processor->getFxOrder (0), "0_1_2_3_4");
    EXPECT_EQ (processor->getFxOrder (1), "0_1_2_3_4");
    EXPECT_EQ (mid.layouts + low.layouts, 0);
}

TEST_F (UnitDragAndDrop, ASourceDroppedOnASlotAssignsItAndKeepsTheDepth)
{
    auto& panel = unit (host->low, 2);
    auto& slot = panel.knobPanels[1].modSlot2;
    store().getParameter ("low_unit3_moddep22")->setValueNotifyingHost (0.8f);

    dragAndDrop (host->env, slot);
    EXPECT_EQ (value ("low_unit3_modsrc22"), 6.0f);
    EXPECT_EQ (slot.depthKnob.getTextValueSuffix(), "E2");
    EXPECT_NEAR (value ("low_unit3_moddep22"), 0.8f, 1e-6f);
    EXPECT_EQ (slot.depthKnob.findColour (juce::Slider::backgroundColourId), VuVOZIR2_ColorTheme().getColour (2));

    // A unit dragged over a slot is the unit panel's business, never the slot's.
    dragAndDrop (unit (host->low, 4).dragButton, slot);
    EXPECT_EQ (value ("low_unit3_modsrc22"), 6.0f);
    EXPECT_EQ (host->low.order, (std::array<int, 5> { 0, 1, 4, 2, 3 }));

    dragAndDrop (host->lfo, panel.mixSlider.modSlot1);
    EXPECT_EQ (value ("low_unit3_modsrc51"), 1.0f);
    EXPECT_EQ (panel.mixSlider.modSlot1.depthKnob.getTextValueSuffix(), "L1");
}

TEST_F (UnitDragAndDrop, MinimisingRecordsTheUnitsTokenAndLaysTheBandOut)
{
    auto& panel = unit (host->mid, 2);
    ASSERT_EQ (processor->getFxHideStates (1), "0_1_1_1_1");

    click (panel.minimiseButton);
    EXPECT_TRUE (panel.isMinimised());
    EXPECT_EQ (processor->getFxHideStates (1), "0_1_1_1_1");
    EXPECT_EQ (host->mid.layouts, 1);
    EXPECT_FALSE (panel.knobPanels[0].isVisible());

    click (panel.minimiseButton);
    EXPECT_FALSE (panel.isMinimised());
    EXPECT_EQ (processor->getFxHideStates (1), "0_1_0_1_1");
    EXPECT_EQ (host->mid.layouts, 2);
    EXPECT_TRUE (panel.knobPanels[0].isVisible());
    EXPECT_EQ (processor->getFxHideStates (0), "0_1_1_1_1");
}
} // namespace

// Each gesture is one step of the undo history, however soon the next one follows: a type
// chosen, then a source dropped on a slot, then the power switch clicked come back one by one.
TEST_F (UnitDragAndDrop, EachGestureIsItsOwnUndoStep)
{
    auto& panel = unit (host->low, 0);
    const auto type = [this] { return value ("low_unit1_fxtype"); };
    const auto source = [this] { return value ("low_unit1_modsrc11"); };
    const auto power = [this] { return value ("low_unit1_onoff"); };
    processor->undoManager.clearUndoHistory();
    const float typeBefore = type(), powerBefore = power();
    ASSERT_NE (typeBefore, 6.0f);

    panel.typeChooser.setSelectedItemIndex (6, juce::sendNotificationSync);
    dragAndDrop (host->lfo, panel.knobPanels[0].modSlot1);
    click (panel.powerButton);
    ASSERT_EQ (type(), 6.0f);
    ASSERT_EQ (source(), 1.0f);
    ASSERT_NE (power(), powerBefore);

    struct Step
    {
        bool redo;
        float type, source;
        bool powerAsBefore;
    };
    const Step steps[] = {
        { false, 6.0f, 1.0f, true }, { false, 6.0f, 0.0f, true }, { true, 6.0f, 1.0f, true },
        { false, 6.0f, 0.0f, true }, { false, typeBefore, 0.0f, true }, { true, 6.0f, 0.0f, true },
    };
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        processor->undoUserEdit (steps[i].redo);
        EXPECT_EQ (type(), steps[i].type) << i;
        EXPECT_EQ (source(), steps[i].source) << i;
        EXPECT_EQ (power() == powerBefore, steps[i].powerAsBefore) << i;
    }
}
