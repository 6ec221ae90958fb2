/*
 * Helpers for tests that paint components offscreen and inspect them. layOut and render produce an
 * image, which pixelsAre, meanDifference and matchesReference then judge. walkTree and the name
 * lookups built on it feed boundsAre. Named renders and reference updates are steered by the
 * environment variables ORVIK_RENDER_DIR and ORVIK_UPDATE_REFERENCES, read on each call, and
 * nothing is cached, so each lookup walks the tree again.
 */
#include "RenderSupport.h"

#include <cmath>
#include <limits>

namespace kwtest
{
void layOut (juce::Component& component, int width, int height)
{
    component.setSize (width, height);
    // setSize calls resized only when the size changes, so this call lays out a component already
    // at this size, and lays out a second time one that was just resized.
    component.resized();
}

juce::Image render (juce::Component& component, float scale, const juce::String& pngName)
{
    // Rounded and kept at least 1, since an image needs a positive size: 40 x 20 at scale 1.5
    // gives 60 x 30, and a width of 0 still gives 1.
    const int w = juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale));
    const int h = juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale));
    // Cleared to transparent, so pixels the component leaves unpainted read as alpha 0.
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
    }

    // The Graphics scope has closed by here, so the image is complete before it is written.
    if (pngName.isNotEmpty())
    {
        const auto file = renderOutputFile (pngName);
        // renderOutputFile returns the default File when the variable is unset, which means
        // nothing is written.
        if (file != juce::File())
            writePng (image, file);
    }
    return image;
}

juce::Image render (juce::Component& component, int width, int height, float scale, const juce::String& pngName)
{
    layOut (component, width, height);
    return render (component, scale, pngName);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so the old one is deleted first; otherwise the
    // new PNG would follow the old bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

juce::File renderOutputFile (const juce::String& pngName)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("ORVIK_RENDER_DIR", {});
    if (dir.isEmpty())
        return {};
    return juce::File::getCurrentWorkingDirectory().getChildFile (dir).getChildFile (pngName + ".png");
}

juce::String textOf (juce::Component& component)
{
    if (auto* label = dynamic_cast<juce::Label*> (&component))
        return label->getText();
    if (auto* button = dynamic_cast<juce::Button*> (&component))
        return button->getButtonText();
    if (auto* combo = dynamic_cast<juce::ComboBox*> (&component))
        return combo->getText();
    if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        return editor->getText();
    // A slider's text is its current value formatted as the slider itself would show it.
    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
        return slider->getTextFromValue (slider->getValue());
    return {};
}

static void walk (juce::Component& root, juce::Component& c, int depth, const juce::String& path,
                  std::vector<ComponentFacts>& out)
{
    ComponentFacts facts;
    facts.component = &c;
    facts.depth = depth;
    facts.path = path;
    facts.name = c.getName();
    facts.text = textOf (c);
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        facts.tooltip = client->getTooltip();
    facts.enabled = c.isEnabled();
    facts.visible = c.isVisible();
    facts.bounds = c.getBounds();
    // The root's own bounds are in its parent's space, so it gets its local bounds; every other
    // component's bounds are carried from its parent's space into the root's.
    facts.boundsInRoot = &c == &root ? c.getLocalBounds() : root.getLocalArea (c.getParentComponent(), c.getBounds());
    out.push_back (facts);

    for (auto* child : c.getChildren())
        walk (root, *child, depth + 1, path.isEmpty() ? child->getName() : path + "/" + child->getName(), out);
}

std::vector<ComponentFacts> walkTree (juce::Component& root)
{
    std::vector<ComponentFacts> facts;
    walk (root, root, 0, {}, facts);
    return facts;
}

std::vector<juce::Component*> findAllByName (juce::Component& root, const juce::String& name)
{
    std::vector<juce::Component*> found;
    for (const auto& facts : walkTree (root))
        if (facts.depth > 0 && facts.name == name)
            found.push_back (facts.component);
    return found;
}

juce::Component* findByName (juce::Component& root, const juce::String& name)
{
    const auto found = findAllByName (root, name);
    return found.empty() ? nullptr : found.front();
}

static juce::String describe (juce::Rectangle<int> r)
{
    return "(" + juce::String (r.getX()) + ", " + juce::String (r.getY()) + ", " + juce::String (r.getWidth())
           + ", " + juce::String (r.getHeight()) + ")";
}

juce::String describe (juce::Colour colour)
{
    return "0x" + colour.toDisplayString (true).toLowerCase();
}

::testing::AssertionResult boundsAre (juce::Component& root, const std::vector<BoundsRow>& rows)
{
    juce::String failures;
    for (const auto& row : rows)
    {
        // Every row is checked, so one message lists all missing names and all mismatched bounds,
        // compared in parent coordinates.
        auto* c = findByName (root, row.name);
        if (c == nullptr)
            failures << "\n  \"" << row.name << "\": not found";
        else if (c->getBounds() != row.bounds)
            failures << "\n  \"" << row.name << "\": " << describe (c->getBounds()) << ", expected "
                     << describe (row.bounds);
    }
    if (failures.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "bounds differ:" << failures.toStdString();
}

::testing::AssertionResult pixelsAre (const juce::Image& image, const std::vector<PixelProbe>& probes, int tolerance)
{
    juce::String failures;
    for (const auto& probe : probes)
    {
        // A probe off the image counts as a failure instead of being read, and the remaining
        // probes are still checked.
        if (! image.getBounds().contains (probe.x, probe.y))
        {
            failures << "\n  (" << probe.x << ", " << probe.y << "): outside the image";
            continue;
        }
        const auto got = image.getPixelAt (probe.x, probe.y);
        const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };
        // Each channel must be within tolerance on its own: with tolerance 2 an expected 255
        // accepts 253 but not 252.
        if (! (near (got.getAlpha(), probe.colour.getAlpha()) && near (got.getRed(), probe.colour.getRed())
               && near (got.getGreen(), probe.colour.getGreen()) && near (got.getBlue(), probe.colour.getBlue())))
            failures << "\n  (" << probe.x << ", " << probe.y << "): " << describe (got) << ", expected "
                     << describe (probe.colour);
    }
    if (failures.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixels differ:" << failures.toStdString();
}

double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // An invalid image or any size mismatch gives infinity, which fails every finite threshold in
    // matchesReference.
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return std::numeric_limits<double>::infinity();

    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            sum += std::abs ((int) p.getAlpha() - (int) q.getAlpha()) + std::abs ((int) p.getRed() - (int) q.getRed())
                   + std::abs ((int) p.getGreen() - (int) q.getGreen())
                   + std::abs ((int) p.getBlue() - (int) q.getBlue());
        }
    // Averaged over width x height x 4 channels: one pixel of a 40 x 20 image going from opaque
    // red to opaque black adds 255, giving 255 / 3200.
    return sum / (4.0 * a.getWidth() * a.getHeight());
}

::testing::AssertionResult matchesReference (const juce::Image& image, const juce::String& name, double maxMeanDifference)
{
    const auto file = juce::File (ORVIK_TEST_DATA_DIR).getChildFile ("reference").getChildFile (name + ".png");
    // Any non-empty value makes this image the reference and passes without comparing.
    if (juce::SystemStats::getEnvironmentVariable ("ORVIK_UPDATE_REFERENCES", {}).isNotEmpty())
    {
        if (! writePng (image, file))
            return ::testing::AssertionFailure() << "could not write " << file.getFullPathName();
        return ::testing::AssertionSuccess() << "reference rewritten";
    }

    // A missing or unreadable file loads as an invalid image and is reported with how to create
    // it.
    const auto reference = juce::ImageFileFormat::loadFrom (file);
    if (! reference.isValid())
        return ::testing::AssertionFailure() << "no reference image " << file.getFullPathName()
                                             << " (set ORVIK_UPDATE_REFERENCES=1 to create it)";
    const double difference = meanDifference (image, reference);
    if (difference <= maxMeanDifference)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": mean difference " << difference << " above "
                                         << maxMeanDifference;
}

bool runMessageLoopUntil (const std::function<bool()>& done, int maxMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMs;
    // done is checked before each wait, so a condition that already holds returns true at once;
    // the deadline is fixed before the loop starts.
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        // Messages are dispatched in slices of 10 ms before done and the deadline are checked
        // again.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}
} // namespace kwtest
