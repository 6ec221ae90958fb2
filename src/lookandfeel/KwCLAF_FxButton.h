#pragma once

#include "KwCLAF_Base.h"

// The option switches of an effect unit: a small rounded body with a vertical gradient, a faint
// light line and a dark outline, and the switch caption. Five captions name two choices and are
// drawn side by side, the current one on a highlighted half: "LP/HP", "+/-", "Sin/Tri", "1/2" and
// "4/1/8/1" (whose choices are the compressor's ratios 4:1 and 16:1).
class KwCLAF_FxButton : public KwCLAF_Base
{
public:
    struct TwoChoices
    {
        const char* left;  // the switch off
        const char* right; // the switch on
        float pointHeight; // times the text height
    };

    KwCLAF_FxButton() = default;
    ~KwCLAF_FxButton() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    // The two choices of a two-caption text, or nullptr for a plain caption.
    static const TwoChoices* twoChoicesFor (const juce::String& text);

private:
    void fillBody (juce::Graphics&, const juce::Path& body, juce::Colour base, float lineAlpha) const;

    juce::Rectangle<float> buttonBounds;
    juce::Rectangle<float> bodyArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwCLAF_FxButton)
};
