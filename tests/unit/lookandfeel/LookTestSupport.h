#pragma once

#include "editor/PluginEditor.h"
#include "lookandfeel/KwCLAF_Base.h"

#include <gtest/gtest.h>

#include <vector>

namespace looktest
{
// The base look as an open editor leaves it: the framework's default, with the editor's colours,
// and an empty typeface cache. On exit the framework's own default comes back and the cache is
// emptied again, so no typeface resolved here outlives the scope (the cache is process-wide).
class ScopedBaseLook
{
public:
    ScopedBaseLook() { Vuvozir2AudioProcessorEditor::installBaseLook (*base); }

    ~ScopedBaseLook()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    KwCLAF_Base& operator*() { return *base; }
    KwCLAF_Base* operator->() { return &base.get(); }

private:
    juce::SharedResourcePointer<KwCLAF_Base> base;
};

// Colours read back from an image: each channel within tolerance (anti-aliasing and gradient
// rounding aside, flat areas come out exact).
inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

// A software renderer that also notes what a look asked it to do: the fonts it selected, the
// paths it filled (with their transforms and the colour in use) and how many glyphs it drew.
class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    struct FilledPath
    {
        juce::Path path;
        juce::AffineTransform transform;
        juce::Colour colour;
    };

    std::vector<juce::Font> fonts;
    std::vector<FilledPath> paths;
    int glyphs = 0;
    std::vector<juce::Colour> glyphColours;

    void setFont (const juce::Font& font) override
    {
        fonts.push_back (font);
        juce::LowLevelGraphicsSoftwareRenderer::setFont (font);
    }

    void setFill (const juce::FillType& fill) override
    {
        colour = fill.colour;
        juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
    {
        paths.push_back ({ path, transform, colour });
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        ++glyphs;
        glyphColours.push_back (colour);
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

private:
    juce::Colour colour;
};

// The first filled path equal to the icon's, or nullptr.
inline const RecordingContext::FilledPath* findIcon (const std::vector<RecordingContext::FilledPath>& paths,
                                                     const juce::Path& icon)
{
    for (const auto& filled : paths)
        if (filled.path == icon)
            return &filled;
    return nullptr;
}

inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// Leftmost column of the area holding a pixel that passes the test; -1 when none does.
template <typename PixelTest>
int firstColumnWhere (const juce::Image& image, juce::Rectangle<int> area, PixelTest&& test)
{
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (test (image.getPixelAt (x, y)))
                return x;

    return -1;
}

// Writes the image to $ORVIK_RENDER_DIR/<name>.png when that variable is set, for looking at.
inline void writePngIfAsked (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("ORVIK_RENDER_DIR", {});
    if (folder.isEmpty())
        return;

    const auto file = juce::File (folder).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
}

inline bool isLight (juce::Colour c)
{
    return c.getAlpha() > 128 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200;
}
} // namespace looktest
