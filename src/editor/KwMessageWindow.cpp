#include "KwMessageWindow.h"

#include "PluginEditor.h"
#include "lookandfeel/KwLookDrawing.h"

KwMessageWindow::KwMessageWindow (juce::String text, juce::Colour boxColour, juce::Colour textColour,
                                  juce::Colour spare1, juce::Colour spare2, juce::Colour spare3, juce::Colour spare4)
    : message (std::move (text)),
      colours { boxColour, textColour, spare1, spare2, spare3, spare4 }
{
    // It covers the whole window: the keys go to it while it is shown.
    setWantsKeyboardFocus (true);
}

KwMessageWindow::~KwMessageWindow() = default;

void KwMessageWindow::resized()
{
    resize_guiBounds();
}

void KwMessageWindow::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();
    const int w = guiBounds.getWidth();
    const int h = guiBounds.getHeight();

    // The inset comes from the height on every side, so a wide window gets a wide box.
    const int inset = (int) (0.35f * (float) h);
    boxArea = { inset, inset, juce::jmax (0, w - 2 * inset), juce::jmax (0, h - 2 * inset) };

    const int margin = (int) (0.15f * (float) boxArea.getHeight());
    textArea = { inset + margin, inset + margin, juce::jmax (0, boxArea.getWidth() - 2 * margin),
                 juce::jmax (0, boxArea.getHeight() - 2 * margin) };
    textArea.removeFromBottom ((int) (0.1f * (float) textArea.getHeight()));
}

void KwMessageWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    g.setColour (colours[0]);
    g.fillRect (boxArea);

    // The framework lays out text with line breaks without any limit, so the lines are counted
    // here: at most ten, each squeezed to a tenth of its width before it is cut.
    juce::StringArray lines;
    lines.addLines (message);
    lines.removeRange (maxLines, lines.size());
    if (lines.isEmpty())
        return;

    const float textHeight = (float) textArea.getHeight();
    const float lineHeight = juce::jmin (0.16f * textHeight, textHeight / (float) lines.size());
    g.setFont (KwLookDrawing::boldWithPointHeight ("SemiBold", lineHeight));
    g.setColour (colours[1]);

    const int blockHeight = (int) std::ceil (g.getCurrentFont().getHeight() * (float) lines.size());
    auto row = textArea.withSizeKeepingCentre (textArea.getWidth(), juce::jmin (blockHeight, textArea.getHeight()));
    const int rowHeight = row.getHeight() / lines.size();
    for (const auto& line : lines)
        g.drawFittedText (line, row.removeFromTop (rowHeight), juce::Justification::centred, 1, 0.1f);
}

void KwMessageWindow::mouseDown (const juce::MouseEvent&)
{
    if (auto* editor = findParentComponentOfClass<Vuvozir2AudioProcessorEditor>())
        editor->closeMessageWndw();
}

bool KwMessageWindow::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    if (auto* editor = findParentComponentOfClass<Vuvozir2AudioProcessorEditor>())
        editor->closeMessageWndw();
    return true;
}
