/*
 * Builds the palette as opaque colours and hands entries out by clamped index.
 */
#include "VuVOZIR2_ColorTheme.h"

VuVOZIR2_ColorTheme::VuVOZIR2_ColorTheme()
{
    static constexpr juce::uint32 rgb[numColours] = {
        0x262624, 0x4B4B48, 0x494948, 0x020202, 0x1A1A19, 0x373736, 0x272726,
        0x3CB37A, 0x1781C7, 0xEE7800, 0xF09199, 0xFFDC00, 0xEA5550, 0xBBDBF3,
        0x909090, 0x00A3A7, 0xE62F8B, 0xFDEDE4, 0xCCCCCC, 0x248984, 0xFFFFFF,
    };

    // Alpha is forced to full: 0x262624 becomes 0xff262624.
    for (int i = 0; i < numColours; ++i)
        colours[(size_t) i] = juce::Colour (0xff000000u | rgb[i]);
}

juce::Colour VuVOZIR2_ColorTheme::getColour (int index) const
{
    // Out-of-range indexes clamp: -3 gives entry 0, 25 gives entry 20.
    return colours[(size_t) juce::jlimit (0, numColours - 1, index)];
}
