#pragma once

#include "KwCLAF_Base.h"
#include "LfoWavePath.h"

// Draws an LFO waveform button: a raised face, square where it joins its neighbours, with the
// outline of the waveform that its text names ("Sin" ... "Rnd"; any other text draws the sine).
class KwCLAF_WaveformButton : public KwCLAF_Base
{
public:
    KwCLAF_WaveformButton();
    ~KwCLAF_WaveformButton() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    const juce::StringArray& getWaveNames() const noexcept { return waveNames; }

private:
    juce::SharedResourcePointer<LfoWavePath> wavePaths;
    // Written by the background drawing, read by the text drawing of the same button after it.
    float strokeThickness = 1.0f;
    juce::StringArray waveNames;
};
