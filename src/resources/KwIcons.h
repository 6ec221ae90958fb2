#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The window's vector icons, in the framework's binary path data (non-zero winding). Each icon
// keeps its design box beside it: the extent of its coordinates, in its own units. The looks
// load an icon on every paint and scale it into their own area, so only its proportions matter.
// The data is written by tools/icons/make_icons.py.
namespace KwIcons
{
struct Icon
{
    const char* name;
    const unsigned char* data;
    size_t size; // with the two zero bytes after the end marker
    struct Box
    {
        float x0, x1, y0, y1;
    } designBox;

    juce::Path load() const
    {
        juce::Path path;
        path.loadPathFromData (data, size);
        return path;
    }

    juce::Rectangle<float> designBounds() const
    {
        return juce::Rectangle<float>::leftTopRightBottom (designBox.x0, designBox.y0, designBox.x1, designBox.y1);
    }
};

extern const Icon svgTarget;         // modulation slot without source
extern const Icon infoSvgData;       // info symbol of the status line
extern const Icon arrowLeftSvgData;  // previous preset
extern const Icon arrowRightSvgData; // next preset
extern const Icon undoSvgData;
extern const Icon redoSvgData;
extern const Icon menuSvgData;
extern const Icon svgMetronome; // tempo sync
extern const Icon svgPhi;       // phase
extern const Icon svgExp;       // exponential shape
extern const Icon svgSat;       // saturation
extern const Icon svgSc;        // side-chain
extern const Icon panelHideSvgData;
extern const Icon panelShowSvgData;
extern const Icon onoffSvgData;
extern const Icon diceSvgData;   // randomise
extern const Icon eraserSvgData; // initialise
extern const Icon lockCloseSvg;
extern const Icon lockOpenSvg;
extern const Icon svgUpDown;       // drag handle of an effect unit
extern const Icon dragIconSvgData; // modulation source drag item

constexpr size_t numIcons = 21;
const std::array<const Icon*, numIcons>& allIcons();
} // namespace KwIcons
