/*
 * The plug-in window's top bar: nine flat buttons placed at fractions of the bar's width, whose
 * clicks go to the editor found among the parents (menus, preset arrows, Save and Save As through
 * menuItemSelected) or, for undo and redo, to its processor. Save with a current preset file opens
 * a non-modal call-out holding KwOverWritePresetWndw; a desktop-wide mouse listener hides the
 * call-out when a press lands outside it. The preset button's text follows the presetName value
 * through valueChanged.
 */
#include "KwPluginMenuPanel.h"

#include "KwOverWritePresetWndw.h"
#include "PluginEditor.h"
#include "plugin/PluginProcessor.h"

namespace
{
// One row per button, in the order of the button indices; edges holds the connected-edge flags set
// on that button.
struct ButtonSpec
{
    const char* text;
    const char* componentId;
    const char* tooltip;
    int edges;
};

constexpr int left = juce::Button::ConnectedOnLeft;
constexpr int right = juce::Button::ConnectedOnRight;

// Both arrows read "<": the look draws a left arrow and the next button is mirrored.
const ButtonSpec buttonSpecs[KwPluginMenuPanel::numButtons] = {
    { "ver " JucePlugin_VersionString, "", "", right },
    { "Menu", "menu", "Menu  :  opens the plugin menu", left },
    { "Preset", "preset", "Preset  :  ", right },
    { "<", "preset_left", "Preset Select Arrow  :  ", left | right },
    { "<", "preset_right", "Preset Select Arrow  :  ", left | right },
    { "Save", "save", "Save  :  overwrites current active preset", left | right },
    { "Save as", "saveas", "Save as  :  creats a preset with a new name", left },
    { "Undo", "undo", "Undo  :  negates the last edit", right },
    { "Redo", "redo", "Redo  :  negates the last redo", left },
};

// The top bar rounds where the other panels truncate; a negative share counts as nothing.
int share (float fraction, int width)
{
    // Example: 0.11 of an 800-pixel bar rounds to 88.
    return juce::jmax (0, juce::roundToInt (fraction * (float) width));
}
} // namespace

KwPluginMenuPanel::KwPluginMenuPanel()
{
    for (int i = 0; i < numButtons; ++i)
    {
        auto& button = buttons[(size_t) i];
        const auto& spec = buttonSpecs[i];
        addAndMakeVisible (button);
        button.setLookAndFeel (&*buttonLook);
        button.setButtonText (spec.text);
        button.setComponentID (spec.componentId);
        button.setTooltip (spec.tooltip);
        button.setConnectedEdges (spec.edges);
        // The background matches the bar's own fill in paint, so unpressed buttons blend into it.
        button.setColour (juce::TextButton::buttonColourId, theme->getColour (0));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffcccccc));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa9a9a9));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020));
    }

    // The version button is a label only; presses pass through to the bar beneath it.
    buttons[versionButton].setInterceptsMouseClicks (false, false);

    buttons[menuButton].onClick = [this]
    {
        if (auto* editor = findEditor())
            editor->openPluginMenu (&buttons[menuButton]);
    };
    buttons[presetButton].onClick = [this]
    {
        if (auto* editor = findEditor())
            editor->openPresetMenu (&buttons[presetButton]);
    };
    buttons[previousButton].onClick = [this]
    {
        if (auto* editor = findEditor())
            editor->presetArrow (0);
    };
    buttons[nextButton].onClick = [this]
    {
        if (auto* editor = findEditor())
            editor->presetArrow (1);
    };
    buttons[saveButton].onClick = [this]
    {
        // Overwrite is asked only where there is a file to overwrite: a preset never saved (or
        // whose file is gone) goes straight to Save As.
        auto* editor = findEditor();
        // Outside an editor the test fails and the call-out still opens if the bar has a parent;
        // its buttons then find no editor and only close it.
        if (editor != nullptr && ! editor->hasCurrentPresetFile())
            editor->menuItemSelected (saveAsCommand);
        else
            openSaveCallOut();
    };
    buttons[saveAsButton].onClick = [this]
    {
        if (auto* editor = findEditor())
            editor->menuItemSelected (saveAsCommand);
    };
    buttons[undoButton].onClick = [this] { undoOrRedo (false); };
    buttons[redoButton].onClick = [this] { undoOrRedo (true); };

    // Paired with the removal in the destructor.
    presetName.addListener (this);
}

KwPluginMenuPanel::~KwPluginMenuPanel()
{
    presetName.removeListener (this);
    // Drops the desktop-wide listener, which refers back to this bar, together with the call-out,
    // before the buttons lose their look.
    closeSaveCallOut();
    for (auto& button : buttons)
        button.setLookAndFeel (nullptr);
}

Vuvozir2AudioProcessorEditor* KwPluginMenuPanel::findEditor() const
{
    return findParentComponentOfClass<Vuvozir2AudioProcessorEditor>();
}

void KwPluginMenuPanel::undoOrRedo (bool redo)
{
    auto* editor = findEditor();
    if (editor == nullptr)
        return;

    editor->getProcessor().undoUserEdit (redo);
}

void KwPluginMenuPanel::valueChanged (juce::Value&)
{
    const auto name = presetName.toString();
    // An empty name leaves the button with its last text, which starts as "Preset".
    if (name.isNotEmpty() && name != buttons[presetButton].getButtonText())
        buttons[presetButton].setButtonText (name);
}

void KwPluginMenuPanel::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (0));
}

void KwPluginMenuPanel::resized()
{
    resize_guiBounds();
}

void KwPluginMenuPanel::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();
    const int w = getWidth();
    const int h = getHeight();

    // With w 1000 the shares are a 110, b 125, c 58, d 275, e 26, f 67, s 89, k 64 and g 6, so
    // presetX is 331, Save as ends at 814, and Undo and Redo start at 863 and 927.
    const int a = share (0.11f, w), b = share (0.125f, w), c = share (0.058f, w), d = share (0.275f, w);
    const int e = share (0.026f, w), f = share (0.067f, w), s = share (0.089f, w), k = share (0.064f, w);
    int g = share (0.006f, w);
    if (g <= 0)
        g = 1;

    // b sizes no button: it is the gap between the version label and Menu, and 6 g is the gap
    // before the preset name.
    const int presetX = 2 + a + b + c + 6 * g;
    buttonAreas[versionButton] = { 2, 1, a, h - 1 };
    buttonAreas[menuButton] = { 2 + a + b, 1, c, h - 1 };
    buttonAreas[presetButton] = { presetX, 1, d, h - 1 };
    buttonAreas[previousButton] = { presetX + d, 1, e, h - 1 };
    buttonAreas[nextButton] = { presetX + d + e, 1, e, h - 1 };
    buttonAreas[saveButton] = { presetX + d + 2 * e, 1, f, h - 1 };
    buttonAreas[saveAsButton] = { presetX + d + 2 * e + f, 1, s, h - 1 };
    // Undo and Redo are placed from the right edge, which leaves 3 + g pixels after Redo.
    buttonAreas[undoButton] = { w - 3 - g - 2 * k, 2, k, h - 2 };
    buttonAreas[redoButton] = { w - 3 - g - k, 2, k, h - 2 };

    // The next arrow is the previous one seen in a mirror about its own centre line.
    const auto& next = buttonAreas[nextButton];
    // Maps x to 2c − x, where c is the centre of the area: for x 632 and width 26, c is 645, so
    // the edges at 632 and 658 trade places.
    buttons[nextButton].setTransform (
        juce::AffineTransform (-1.0f, 0.0f, (float) (2 * (next.getX() + next.getWidth() / 2)), 0.0f, 1.0f, 0.0f));

    for (const auto index : { versionButton, undoButton, redoButton, menuButton, presetButton, previousButton,
                              nextButton, saveButton, saveAsButton })
        buttons[(size_t) index].setBounds (buttonAreas[(size_t) index]);
}

class KwPluginMenuPanel::CallOutCloser : public juce::MouseListener
{
public:
    explicit CallOutCloser (KwPluginMenuPanel& o) : owner (o) { juce::Desktop::getInstance().addGlobalMouseListener (this); }
    ~CallOutCloser() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        auto* box = owner.saveCallOut.get();
        // A press outside the box and its content hides the box, which stays allocated until the
        // next open or closeSaveCallOut; a press on Save hides the old box before that click opens
        // a new one.
        if (box != nullptr && e.eventComponent != box && ! box->isParentOf (e.eventComponent))
            box->setVisible (false);
    }

private:
    KwPluginMenuPanel& owner;
};

void KwPluginMenuPanel::closeSaveCallOut()
{
    // The listener goes first, so no press reaches a box being destroyed; the box goes before the
    // content, because the box was built around that content and must not outlive it.
    callOutCloser.reset();
    saveCallOut.reset();
    saveCallOutContent.reset();
}

juce::Rectangle<int> KwPluginMenuPanel::saveCallOutTarget() const
{
    const auto& save = buttonAreas[saveButton];
    // A rectangle the size of Save whose top-left is Save's bottom-right corner: Save at {658, 1,
    // 67, 29} gives {725, 30, 67, 29}.
    return save.withPosition (save.getBottomRight());
}

void KwPluginMenuPanel::openSaveCallOut()
{
    auto content = std::make_unique<KwOverWritePresetWndw> (
        *this, "Overwrite existing file?", theme->getColour (19), theme->getColour (20), juce::Colour (0xff000000),
        juce::Colour (0xff000000), juce::Colour (0xff000000), juce::Colour (0xff000000));
    const int w = getWidth() - 2;
    // Sized from the bar's width less two: a 1000-pixel bar gives 998, so the content is 249 by
    // 139.
    content->setSize ((int) (0.25f * (float) w), (int) (0.14f * (float) w));

    auto* parent = getParentComponent();
    // Without a parent the new content is dropped and any open call-out is left as it is.
    if (parent == nullptr)
        return;

    closeSaveCallOut();

    saveCallOutContent = std::move (content);
    // The box lives in the parent, so the target is converted from this bar's coordinates to the
    // parent's.
    saveCallOut = std::make_unique<juce::CallOutBox> (*saveCallOutContent, parent->getLocalArea (this, saveCallOutTarget()),
                                                      parent);
    saveCallOut->setLookAndFeel (&*buttonLook);
    saveCallOut->setColour (juce::BubbleComponent::backgroundColourId, theme->getColour (19));
    saveCallOut->setColour (juce::BubbleComponent::outlineColourId, theme->getColour (20).darker (0.1f));
    saveCallOut->setVisible (true);
    // Escape puts it away, as it does a modal call-out: the box takes the keys while it shows.
    saveCallOut->setWantsKeyboardFocus (true);
    saveCallOut->grabKeyboardFocus();
    callOutCloser = std::make_unique<CallOutCloser> (*this);
}
