#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Seeing the editor without an X server: components are painted by the framework's software
// renderer into images that tests probe, compare, or write out as PNG files to look at.
//
//     SomePanel panel;
//     kwtest::layOut (panel, 300, 120);                       // twice, as a host resize does
//     auto image = kwtest::render (panel, 2.0f, "some-panel"); // 600 x 240 pixels
//     EXPECT_TRUE (kwtest::pixelsAre (image, { { 4, 4, juce::Colour (0xff262624) } }));
//     EXPECT_TRUE (kwtest::boundsAre (panel, { { "Input", { 10, 10, 40, 40 } } }));
//
// PNG files: a render given a name is written to $ORVIK_RENDER_DIR/<name>.png when that
// variable is set (nothing is written otherwise); writePng writes any image on request.
namespace kwtest
{
// Gives the component this size (at its current position) and lays it out a second time, because
// some layouts read what the previous one computed.
void layOut (juce::Component& component, int width, int height);

// Paints the component with its children at its current size. The image is the logical size
// times scale, pixel for pixel as a display of that scale would show it.
juce::Image render (juce::Component& component, float scale = 1.0f, const juce::String& pngName = {});

// Lays the component out at width x height first.
juce::Image render (juce::Component& component, int width, int height, float scale = 1.0f,
                    const juce::String& pngName = {});

// Writes the image as PNG, creating the folder. Returns false when the file could not be written.
bool writePng (const juce::Image& image, const juce::File& file);

// Where a named render goes: $ORVIK_RENDER_DIR/<name>.png, or a non-existent file when unset.
juce::File renderOutputFile (const juce::String& pngName);

// One component of a tree, as a user or a screen reader would know it.
struct ComponentFacts
{
    juce::Component* component = nullptr;
    int depth = 0;                  // 0 for the root
    juce::String path;              // names from the root's child down, joined by "/"
    juce::String name;
    juce::String text;              // label, button, combo box, text editor or slider value text
    juce::String tooltip;
    bool enabled = false;           // isEnabled(): false too when a parent is disabled
    bool visible = false;           // isVisible() of the component itself
    juce::Rectangle<int> bounds;    // in its parent's coordinates
    juce::Rectangle<int> boundsInRoot;
};

// Every component below the root (the root first), depth first in child order.
std::vector<ComponentFacts> walkTree (juce::Component& root);

// The first component below the root (depth first) with this name, or nullptr.
juce::Component* findByName (juce::Component& root, const juce::String& name);

// Every component below the root with this name, depth first.
std::vector<juce::Component*> findAllByName (juce::Component& root, const juce::String& name);

// Text that the component shows, as described for ComponentFacts::text.
juce::String textOf (juce::Component& component);

// Expected bounds of a named component (the first of that name below the root, depth first),
// in its parent's coordinates.
struct BoundsRow
{
    juce::String name;
    juce::Rectangle<int> bounds;
};

::testing::AssertionResult boundsAre (juce::Component& root, const std::vector<BoundsRow>& rows);

// Flat-colour probe: the pixel at (x, y) of the image, each of alpha, red, green and blue within
// tolerance of the expected colour.
struct PixelProbe
{
    int x = 0;
    int y = 0;
    juce::Colour colour;
};

::testing::AssertionResult pixelsAre (const juce::Image& image, const std::vector<PixelProbe>& probes,
                                      int tolerance = 2);

// Mean absolute difference per channel (0 to 255) over all pixels and the four channels;
// infinity when the sizes differ.
double meanDifference (const juce::Image& a, const juce::Image& b);

// Compares against tests/unit/data/reference/<name>.png by mean difference. With
// ORVIK_UPDATE_REFERENCES set the reference is rewritten from this image instead (on purpose only).
::testing::AssertionResult matchesReference (const juce::Image& image, const juce::String& name,
                                             double maxMeanDifference = 1.0);

// Opaque colour of the pixel, ignoring alpha, as a hex string for messages.
juce::String describe (juce::Colour colour);

// Runs the message loop until `done` holds or `maxMs` have passed, and says whether it holds.
// For waits on the framework's own timers, which back off when idle and run late on a busy
// machine: a test waits for what it needs, not for a guess at how long that takes.
bool runMessageLoopUntil (const std::function<bool()>& done, int maxMs = 5000);
} // namespace kwtest
