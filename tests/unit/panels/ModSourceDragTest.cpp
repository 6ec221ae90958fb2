#include "ModSectionTestSupport.h"
#include "fxunit/FxModKnob.h"
#include "support/RenderSupport.h"

using modtest::runMessageLoop;

namespace
{
// A modulation slot as far as a drop goes: it takes the ten source names, nothing else.
struct SlotTarget : juce::Component, juce::DragAndDropTarget
{
    const juce::StringArray names { "lfo1", "lfo2", "lfo3", "lfo4", "env1", "env2",
                                    "macro1", "macro2", "macro3", "macro4" };
    int source = 0;

    bool isInterestedInDragSource (const SourceDetails& details) override
    {
        return names.contains (details.description.toString());
    }

    void itemDropped (const SourceDetails& details) override
    {
        source = names.indexOf (details.description.toString()) + 1;
    }
};

// The root panel's part in a drag: a container holding the section, a stand-in slot and three
// real modulation slots (a band unit's, the master unit's and a crossover point's).
struct DragHost : juce::Component, juce::DragAndDropContainer
{
    SlotTarget slot;
    std::array<FxModKnob, 3> slots;

    explicit DragHost (juce::Component& section)
    {
        addAndMakeVisible (section);
        addAndMakeVisible (slot);
        section.setBounds (0, 0, 289, 288);
        slot.setBounds (400, 60, 80, 80);
        for (int i = 0; i < (int) slots.size(); ++i)
        {
            addAndMakeVisible (slots[(size_t) i]);
            slots[(size_t) i].setBounds (300 + 70 * i, 200, 40, 40);
        }
        setBounds (0, 0, 520, 300);
    }
};

class ModSourceDrags : public modtest::ModSectionTest
{
protected:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<DragHost> window;
    juce::int64 clock = juce::Time::currentTimeMillis();

    // The plug-in window on the desktop with the host inside it, as a host shows it.
    void SetUp() override
    {
        ModSectionTest::SetUp();
        editor.reset (processor->createEditorIfNeeded());
        window = std::make_unique<DragHost> (*section);
        editor->addAndMakeVisible (*window);
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoop (50);
    }

    void TearDown() override
    {
        editor->removeChildComponent (window.get());
        window.reset();
        editor->removeFromDesktop();
        editor.reset();
        ModSectionTest::TearDown();
    }

    // The pointer, through the window's peer as the system delivers it.
    void mouse (juce::Point<int> at, bool down, int afterMs)
    {
        clock += afterMs;
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto inWindow = editor->getLocalPoint (window.get(), at);
        // The framework reads the pointer's screen position from the X server: it really goes there.
        juce::Desktop::setMousePosition (editor->localPointToGlobal (inWindow));
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow.toFloat(),
                                down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                clock);
    }

    // Press on the component and let go over the target.
    void dragOnto (juce::Component& c, juce::Component& target)
    {
        const auto start = window->getLocalPoint (&c, c.getLocalBounds().getCentre());
        const auto end = window->getLocalPoint (&target, target.getLocalBounds().getCentre());
        mouse (start, false, 10);
        mouse (start, true, 10);
        mouse (start + juce::Point<int> (3, 0), true, 30);
        mouse ((start + end) / 2, true, 20);
        mouse (end, true, 20);
        mouse (end, false, 20);
        waitForTheDragImageToGo();
    }

    // Press at a point of the component, move (the first move after holdMs), let go over the
    // slot or elsewhere. Nothing else runs in between: the pointer's own moves on the X server
    // would come in with the button up.
    void dragFrom (juce::Component& c, juce::Point<int> local, int holdMs, bool ontoSlot = true, int stepMs = 20)
    {
        const auto start = window->getLocalPoint (&c, local);
        const auto end = ontoSlot ? window->slot.getBounds().getCentre() : juce::Point<int> (350, 250);
        mouse (start, false, 10);
        mouse (start, true, 10);
        mouse (start + juce::Point<int> (3, 0), true, holdMs);
        mouse ((start + end) / 2, true, stepMs);
        mouse (end, true, stepMs);
        mouse (end, false, stepMs);
        waitForTheDragImageToGo();
    }

    // The drag image goes on the framework's own timer, late on a busy machine; no new drag
    // starts while it is there.
    void waitForTheDragImageToGo()
    {
        runMessageLoop (300);
        EXPECT_TRUE (kwtest::runMessageLoopUntil ([this] { return ! window->isDragAndDropActive(); }));
    }

    // Press, nudge within holdMs, release on the spot.
    void pressAndNudge (juce::Component& c, int holdMs)
    {
        const auto start = window->getLocalPoint (&c, c.getLocalBounds().getCentre());
        mouse (start, false, 10);
        mouse (start, true, 10);
        mouse (start + juce::Point<int> (2, 0), true, holdMs);
        mouse (start + juce::Point<int> (2, 0), false, 5);
        runMessageLoop (300);
    }
};
} // namespace

TEST_F (ModSourceDrags, ItemsAndButtonsAssignTheirSourceThroughTheWindowsContainer)
{
    struct Case
    {
        juce::String what;
        std::function<juce::Component&()> from;
        std::function<juce::Point<int> (juce::Component&)> at;
        int holdMs;
        int expectedSource; // 0: the slot keeps what it had
    };
    const auto centre = [] (juce::Component& c) { return c.getLocalBounds().getCentre(); };
    const auto x = [] (float share) { return [share] (juce::Component& c) { return juce::Point<int> ((int) (share * c.getWidth()), c.getHeight() / 2); }; };
    auto& s = *section;
    const std::vector<Case> cases {
        { "item env2", [&s]() -> juce::Component& { return s.getDragItem (5); }, centre, 20, 6 },
        { "item lfo1", [&s]() -> juce::Component& { return s.getDragItem (0); }, centre, 20, 1 },
        { "item macro3", [&s]() -> juce::Component& { return s.getDragItem (8); }, centre, 20, 9 },
        { "button L3", [&s]() -> juce::Component& { return s.getButton (2); }, centre, 30, 3 },
        { "button E1", [&s]() -> juce::Component& { return s.getButton (4); }, centre, 30, 5 },
        { "Macro, first quarter", [&s]() -> juce::Component& { return s.getButton (6); }, x (0.1f), 30, 7 },
        { "Macro, second quarter", [&s]() -> juce::Component& { return s.getButton (6); }, x (0.4f), 30, 8 },
        { "Macro, last quarter", [&s]() -> juce::Component& { return s.getButton (6); }, x (0.9f), 30, 10 },
    };

    for (const auto& c : cases)
    {
        window->slot.source = 0;
        auto& from = c.from();
        dragFrom (from, c.at (from), c.holdMs);
        EXPECT_EQ (window->slot.source, c.expectedSource) << c.what;
        EXPECT_FALSE (window->isDragAndDropActive()) << c.what;
    }

    // The image under the pointer was the tile, not the button: "lfo3"'s tile less its edges.
    const auto& image = section->getDragItem (2).getDragImage();
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 22 - 2 * 2, 16 - 2));
}

TEST_F (ModSourceDrags, QuickPressesAndStrayDropsAssignNothing)
{
    // A button pressed and moved within 10 ms does not drag, even all the way to the slot; a
    // nudge released on the button is a click.
    window->slot.source = 0;
    dragFrom (section->getButton (1), section->getButton (1).getLocalBounds().getCentre(), 2, true, 2);
    EXPECT_EQ (window->slot.source, 0);
    pressAndNudge (section->getButton (1), 5);
    EXPECT_EQ (window->slot.source, 0);
    EXPECT_FALSE (window->isDragAndDropActive());
    EXPECT_EQ (litSource(), 1);

    // Dropped beside the slot: nothing takes it.
    dragFrom (section->getDragItem (3), section->getDragItem (3).getLocalBounds().getCentre(), 20, false);
    EXPECT_EQ (window->slot.source, 0);
}

TEST_F (ModSourceDrags, RealSlotsTakeTheSourceAndKeepTheirDepth)
{
    auto& store = *processor->getValueTreeState();
    struct Slot
    {
        int band, unit, knob, slot;
    };
    // A mid-band unit's second knob, the master unit's mix, the mid/high crossover's second slot.
    const std::array<Slot, 3> slots { { { 1, 2, 1, 0 }, { 3, 0, 4, 1 }, { FxModKnob::midHighCrossover, 1, 0, 0 } } };
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto& s = slots[i];
        window->slots[i].setAttachments (store, s.band, s.unit, s.knob, s.slot);
        modtest::hostSets (*processor, FxModKnob::depthParameterId (s.band, s.unit, s.knob, s.slot), 0.8f);
    }
    runMessageLoop();

    const std::array<int, 3> items { 5, 9, 2 }; // env2, macro4, lfo3
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto& s = slots[i];
        dragOnto (section->getDragItem (items[i]), window->slots[i]);
        EXPECT_EQ (modtest::plain (*processor, FxModKnob::sourceParameterId (s.band, s.unit, s.knob, s.slot)),
                   (float) (items[i] + 1)) << i;
        EXPECT_FLOAT_EQ (modtest::plain (*processor, FxModKnob::depthParameterId (s.band, s.unit, s.knob, s.slot)), 0.8f)
            << i;
    }
}
