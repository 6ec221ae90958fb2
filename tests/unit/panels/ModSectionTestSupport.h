/*
 * Shared fixture: each test gets a fresh processor, and a section built from its parameter state,
 * waveform view and mod signal state. The section is attached, sized to 289 by 288 and settled
 * with one message-loop run. TearDown destroys the section before the processor and runs the loop
 * five more times.
 */
#pragma once

#include "ModTestSupport.h"
#include "panels/VuVOZIR2_ModUnit_MainPanel.h"

#include <memory>

namespace modtest
{
// The section as the root panel builds it: bound at once, laid out at its size in the window.
class ModSectionTest : public ::testing::Test
{
protected:
    ScopedHome home;
    std::unique_ptr<Vuvozir2AudioProcessor> processor = std::make_unique<Vuvozir2AudioProcessor>();
    std::unique_ptr<VuVOZIR2_ModUnit_MainPanel> section;

    void SetUp() override { build(); }

    void build()
    {
        section = std::make_unique<VuVOZIR2_ModUnit_MainPanel> (*processor->getValueTreeState(),
                                                                processor->getWaveformView(),
                                                                processor->getModSigState());
        section->setAttachments (*processor->getValueTreeState());
        section->setBounds (0, 0, 289, 288);
        runMessageLoop();
    }

    void TearDown() override
    {
        section.reset();
        runMessageLoop (5);
    }

    // Returns the index of the one lit source button, or -1 if none is lit. It returns -2 as soon
    // as a second lit button turns up.
    int litSource() const
    {
        int lit = -1;
        for (int k = 0; k < VuVOZIR2_ModUnit_MainPanel::numSourceButtons; ++k)
            if (section->getButton (k).getToggleState())
            {
                if (lit >= 0)
                    return -2; // more than one
                lit = k;
            }
        return lit;
    }
};
} // namespace modtest
