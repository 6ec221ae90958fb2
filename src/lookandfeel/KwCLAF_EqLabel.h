#pragma once

#include "lookandfeel/KwCLAF_Base.h"

// The equaliser's band labels, drawn as filter shapes instead of text: "low" a low shelf,
// "mid" a bell, "high" the shelf turned half a turn.
class KwCLAF_EqLabel : public KwCLAF_Base
{
public:
    KwCLAF_EqLabel();
    ~KwCLAF_EqLabel() override = default;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    // The icon for a label text fitted into a label of the given size; empty for other texts.
    juce::Path iconFor (const juce::String& text, float width, float height) const;

    const juce::Path& getShelfIcon() const { return shelfIcon; }
    const juce::Path& getBellIcon() const { return bellIcon; }

private:
    juce::Path shelfIcon;
    juce::Path bellIcon;
};
