/*
 * Places the band's unit panels top-down in unitOrder, using rectangles computed beforehand, and
 * hands a full relayout up to the enclosing band column.
 */
#include "VuVOZIR2_FxPanelMain.h"

#include "VuVOZIR2_BandUnitMainPanel.h"

VuVOZIR2_FxPanelMain::VuVOZIR2_FxPanelMain (int bandIndex) : band (bandIndex) {}

bool VuVOZIR2_FxPanelMain::isMinimised (int unit) const
{
    // Indexing an OwnedArray out of range yields null rather than failing.
    if (auto* panel = unitPanels[unit])
        return panel->minimiseButton.getToggleState();
    return false;
}

void VuVOZIR2_FxPanelMain::paint (juce::Graphics& g)
{
    g.fillAll (theme->getColour (4));
}

void VuVOZIR2_FxPanelMain::resized()
{
    // Slot i shows unit unitOrder[i]; the loop stops at the shorter of the rectangle list and five
    // units, and skips empty panel slots.
    for (int i = 0; i < unitBounds.getNumRectangles() && i < numUnits; ++i)
        if (auto* panel = unitPanels[unitOrder[(size_t) i]])
            panel->setBounds (unitBounds.getRectangle (i));
}

void VuVOZIR2_FxPanelMain::layOutBandAgain()
{
    // Does nothing while the stack has no band column above it.
    if (auto* bandPanel = findParentComponentOfClass<VuVOZIR2_BandUnitMainPanel>())
        bandPanel->resized();
}
