/*
 * Draws a flat combo box with an up and a down triangle in its button area, and sizes its text
 * from the box's height. It lets the box's owner set the popup menu's row height through a named
 * property on the box.
 */
#include "KwCLAF_FlatMenu.h"

#include "KwLookDrawing.h"

void KwCLAF_FlatMenu::drawComboBox (juce::Graphics& g, int, int, bool, int buttonX, int buttonY, int buttonW,
                                    int buttonH, juce::ComboBox& box)
{
    g.fillAll (box.findColour (juce::ComboBox::backgroundColourId));

    const auto bx = (float) buttonX;
    const auto by = (float) buttonY;
    const auto bw = (float) buttonW;
    const auto bh = (float) buttonH;
    juce::Path marker;
    // The upper triangle rises to a quarter of the button's height and the lower one drops to
    // three quarters, both spanning its middle third, with a gap between 45% and 55%.
    marker.addTriangle (bx + 0.5f * bw, by + 0.25f * bh, bx + 0.67f * bw, by + 0.45f * bh, bx + 0.33f * bw,
                        by + 0.45f * bh);
    marker.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.67f * bw, by + 0.55f * bh, bx + 0.33f * bw,
                        by + 0.55f * bh);

    g.setColour (box.findColour (juce::ComboBox::textColourId).withMultipliedAlpha (box.isEnabled() ? 0.6f : 0.3f));
    g.fillPath (marker);
}

juce::Font KwCLAF_FlatMenu::getComboBoxFont (juce::ComboBox& box)
{
    // The size is rounded to whole points: a 26-pixel box gives 0.69 × 26 = 17.94, so 18.
    const auto size = (float) juce::roundToInt (0.69f * (float) box.getHeight());
    return juce::Font ("Bold", size, juce::Font::bold).withPointHeight (size);
}

void KwCLAF_FlatMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto w = box.getWidth();
    // The text starts two pixels in and takes three quarters of the width, leaving the right
    // quarter to the marker; a 120-wide box gives a 90-wide label.
    label.setBounds (2, 0, w - juce::roundToInt (0.25f * (float) w), box.getHeight());
    label.setFont (getComboBoxFont (box));
}

const juce::Identifier& KwCLAF_FlatMenu::menuItemHeightProperty()
{
    // Created once and never freed, so the reference stays valid even while other statics are
    // being destroyed.
    static const auto& property = *new juce::Identifier ("menuItemHeight");
    return property;
}

juce::PopupMenu::Options KwCLAF_FlatMenu::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    auto options = KwCLAF_Base::getOptionsForComboBoxPopupMenu (box, label);
    // Only a property that converts to a positive int changes the row height; a missing one, zero
    // or a negative value keeps the base's options.
    if (const auto* height = box.getProperties().getVarPointer (menuItemHeightProperty()))
        if (const int rows = (int) *height; rows > 0)
            options = options.withStandardItemHeight (rows);
    return options;
}
