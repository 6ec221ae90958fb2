/*
 * Content of the Save call-out: a one-line question above a band holding two flat buttons. Each
 * button carries a command id; a click passes the button to exitWndw, which maps that id to the
 * plug-in menu's Save or Save As id, sends it to the editor holding the owning bar, and then posts
 * the dismiss command to the enclosing call-out box.
 */
#include "KwOverWritePresetWndw.h"

#include "KwPluginMenuPanel.h"
#include "PluginEditor.h"
#include "lookandfeel/KwLookDrawing.h"

namespace
{
// The framework's command that dismisses a call-out box.
constexpr int callOutDismissCommand = 0x4f83a04b;
} // namespace

KwOverWritePresetWndw::KwOverWritePresetWndw (KwPluginMenuPanel& ownerPanel, juce::String text,
                                              juce::Colour background, juce::Colour textColour, juce::Colour spare1,
                                              juce::Colour spare2, juce::Colour spare3, juce::Colour spare4)
    : message (std::move (text)),
      colours { background, textColour, spare1, spare2, spare3, spare4 },
      owner (&ownerPanel)
{
    const auto accent = theme->getColour (19);
    // Ids are handed out in loop order, so the overwrite button gets 0 and the other gets 1,
    // matching the Command enum; reordering the list would swap the two actions.
    int command = overwriteCommand;
    for (auto* button : { &overwriteButton, &saveAsNewButton })
    {
        addAndMakeVisible (*button);
        button->setLookAndFeel (&*buttonLook);
        button->setColour (juce::TextButton::buttonOnColourId, accent);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffeeeeee));
        button->setColour (juce::TextButton::textColourOffId, accent.darker (0.5f));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xffeeeeee));
        // With no command manager this only stores the id for exitWndw to read back; nothing is
        // invoked through it.
        button->setCommandToTrigger (nullptr, command++, false);
        button->onClick = [this, button] { exitWndw (button); };
    }
}

KwOverWritePresetWndw::~KwOverWritePresetWndw()
{
    overwriteButton.setLookAndFeel (nullptr);
    saveAsNewButton.setLookAndFeel (nullptr);
}

void KwOverWritePresetWndw::resized()
{
    resize_guiBounds();
    overwriteButton.setBounds (overwriteArea);
    saveAsNewButton.setBounds (saveAsNewArea);
}

void KwOverWritePresetWndw::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();
    const int w = getWidth();
    const int h = getHeight();

    const int textInset = (int) (0.15f * (float) h);
    textArea = { textInset, (int) (0.21f * (float) h), juce::jmax (0, w - 2 * textInset),
                 juce::jmax (0, (int) (0.155f * (float) h)) };

    // The band starts just under the text, and the clamp keeps its height at zero or more when the
    // text reaches the bottom. For a 250 by 100 window, the text area is {15, 21, 220, 15}, the
    // band top is 37 and the band height is 62.
    int bandTop = textArea.getBottom() + 1;
    if (bandTop >= h)
        bandTop = h - 1;
    const int bandHeight = juce::jmax (0, h - 1 - bandTop);

    const int mx = (int) (0.1f * (float) w);
    const int my = (int) (0.3f * (float) bandHeight);
    const int innerWidth = juce::jmax (0, w - 2 * mx);
    const int innerHeight = juce::jmax (0, bandHeight - 2 * my);
    const int shift = juce::jmin (innerHeight, (int) (0.1f * (float) innerHeight));
    const int buttonWidth = juce::jmax (0, (int) (0.41f * (float) innerWidth));

    // Continuing that example: the margins are 25 and 18, the inner area is 200 by 26 and the
    // shift is 2, so overwrite sits at {25, 57, 82, 24} and save-as-new at {143, 57, 82, 24},
    // flush with the right margin.
    const int y = bandTop + my + shift;
    overwriteArea = { mx, y, buttonWidth, innerHeight - shift };
    saveAsNewArea = { mx + innerWidth - buttonWidth, y, buttonWidth, innerHeight - shift };
}

void KwOverWritePresetWndw::paint (juce::Graphics& g)
{
    g.fillAll (colours[0]);
    g.setColour (colours[1]);
    g.setFont (KwLookDrawing::boldWithPointHeight ("SemiBold", 0.9f * (float) textArea.getHeight()));
    g.drawFittedText (message, textArea, juce::Justification::centred, 1, 0.1f);
}

void KwOverWritePresetWndw::exitWndw (juce::Button* button)
{
    // With no button or no live owner nothing is saved, but the call-out is still closed below.
    if (button != nullptr && owner != nullptr)
        if (auto* editor = owner->findParentComponentOfClass<Vuvozir2AudioProcessorEditor>())
            editor->menuItemSelected (button->getCommandID() == overwriteCommand ? saveCommand : saveAsCommand);

    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->postCommandMessage (callOutDismissCommand);
}
