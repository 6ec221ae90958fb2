/*
 * Lays out the master column: the strip on top, then the master effect unit, with the equaliser
 * filling the bottom of the well. Geometry comes from a shared column helper, which gives the
 * painted panel and well areas as well as the strip's place. The panel listens to the shared
 * state-loading Value and copies the master lock from the state each time that Value changes.
 */
#include "VuVOZIR2_MasterUnitMainPanel.h"

#include "KwPanelGeometry.h"
#include "KwStripControls.h"

namespace
{
// The band index under which the master unit registers; it equals the strip's masterStrip.
constexpr int masterBand = 3;
}

VuVOZIR2_MasterUnitMainPanel::VuVOZIR2_MasterUnitMainPanel (juce::AudioProcessorValueTreeState& apvts,
                                                            KwMeterLevel& meterLeft, KwMeterLevel& meterRight, bool masterLocked,
                                                            juce::String fxUnitPresetFolder,
                                                            const juce::Value& stateLoading)
    : masterCtrlPanel (meterLeft, meterRight, masterLocked),
      masterFxUnit (apvts, masterBand, 0, fxUnitPresetFolder, stateLoading),
      state (apvts)
{
    addAndMakeVisible (masterCtrlPanel);
    addAndMakeVisible (masterFxUnit);
    addAndMakeVisible (eqPanel);

    // Referring to the shared Value makes its changes reach valueChanged here.
    stateLoadingWatch.referTo (stateLoading);
    stateLoadingWatch.addListener (this);
}

VuVOZIR2_MasterUnitMainPanel::~VuVOZIR2_MasterUnitMainPanel()
{
    stateLoadingWatch.removeListener (this);
}

void VuVOZIR2_MasterUnitMainPanel::setAttachments (juce::AudioProcessorValueTreeState& apvts)
{
    masterCtrlPanel.setAttachments (apvts);
    eqPanel.setAttachments (apvts);
}

void VuVOZIR2_MasterUnitMainPanel::valueChanged (juce::Value&)
{
    // Runs on every change of the loading Value, at the start and at the end of a load alike, and
    // re-reads the lock without notifying anyone.
    masterCtrlPanel.setLocked (KwStripControls::lockInState (state, VuVOZIR2_MasterCtrlPanel::masterStrip));
}

void VuVOZIR2_MasterUnitMainPanel::paint (juce::Graphics& g)
{
    KwPanelGeometry::paintColumn (g, *theme, { panelArea, wellArea, stripBounds });
}

void VuVOZIR2_MasterUnitMainPanel::resized()
{
    resize_guiBounds();
    masterCtrlPanel.setBounds (stripBounds);
    masterFxUnit.setBounds (unitBounds);
    eqPanel.setBounds (eqBounds);
}

void VuVOZIR2_MasterUnitMainPanel::resize_guiBounds()
{
    guiBounds = getLocalBounds();
    guiBoundsF = guiBounds.toFloat();

    const auto column = KwPanelGeometry::column ((float) getWidth(), (float) getHeight());
    panelArea = column.panel;
    wellArea = column.well;
    stripBounds = column.strip;

    // Below a one-pixel gap the master unit, and the equaliser in the bottom 0.38.
    auto well = wellArea.toNearestInt();
    well.removeFromTop (1);
    // For example, a 101-pixel well loses 1 to the gap, and the equaliser gets 0.38 of the
    // remaining 100.
    eqBounds = well.removeFromBottom (KwPanelGeometry::trunc (0.38f, (float) well.getHeight()));
    unitBounds = well;
}
