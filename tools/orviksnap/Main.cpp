// orviksnap: paints the plug-in's editor, or one of its panels, into a PNG with the framework's
// software renderer. It builds the processor in-process (no host, no X server), so what it
// draws is exactly what the editor paints; the hosted picture comes from orvikhost instead.
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace
{
// Exit code 2 below marks a usage error, apart from code 1 for a state, component or write
// failure.
void printUsage()
{
    std::cout << "usage: orviksnap --out FILE.png [options]\n"
                 "  --scale S          render scale (default 1)\n"
                 "  --size WxH         editor size before rendering (default: the editor's own)\n"
                 "  --component NAME   render only the first component of that name (depth first)\n"
                 "  --state FILE       restore this state (the processor's own state data) before opening\n"
                 "  --audio SECONDS    run a 220 Hz sine through the processor first, so meters move\n"
                 "  --tree             print the component tree: depth, name, bounds, visible, enabled\n"
                 "  --probe X,Y        print the rendered pixel at X,Y (repeatable)\n";
}

// Depth-first and pre-order, with the root checked before its children, so the first match in
// child order wins and the editor itself can match; gives nullptr when no component has the name.
juce::Component* findByName (juce::Component& root, const juce::String& name)
{
    if (root.getName() == name)
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findByName (*child, name))
            return found;
    return nullptr;
}

// Bounds are relative to the parent, each level adds two spaces of indent, and " hidden" or "
// disabled" appears only when that state holds.
void printTree (juce::Component& c, int depth)
{
    const auto b = c.getBoundsInParent();
    std::cout << juce::String::repeatedString ("  ", depth) << "\"" << c.getName() << "\" " << b.getX() << ","
              << b.getY() << "," << b.getWidth() << "," << b.getHeight() << (c.isVisible() ? "" : " hidden")
              << (c.isEnabled() ? "" : " disabled") << "\n";
    for (auto* child : c.getChildren())
        printTree (*child, depth + 1);
}

// Blocks of the sine with the message loop let run in between, as a host's audio would pace it.
void runAudio (Vuvozir2AudioProcessor& processor, double seconds)
{
    // A fixed rate and block size, set on the processor before prepareToPlay so both agree.
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), block);
    juce::MidiBuffer midi;
    double phase = 0.0;
    // Rounded up, so the audio runs whole blocks: 1 second is 48000 / 512 = 93.75, so 94 blocks.
    const int blocks = (int) std::ceil (seconds * rate / block);
    for (int b = 0; b < blocks; ++b)
    {
        // Clearing first leaves every channel past the first two silent, since only those get the
        // sine.
        buffer.clear();
        // The phase is counted in cycles and never reset, so the sine stays continuous across
        // blocks; each sample adds 220 / 48000 of a cycle.
        for (int i = 0; i < block; ++i, phase += 220.0 / rate)
            for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * phase));
        processor.processBlock (buffer, midi);
        // About 10 ms of message handling per block (1000 * 512 / 48000 = 10.67, cut to 10), so
        // timers in the editor see roughly real-time pacing.
        juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (1000.0 * block / rate));
    }
}

// False for an unreadable or empty file, which the caller reports before exiting with 1.
bool restoreState (Vuvozir2AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.isEmpty())
        return false;
    processor.setStateInformation (data.getData(), (int) data.getSize());
    // Gives messages posted while the state loads 200 ms to be handled before the editor is
    // created.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    // The word after the first occurrence of the flag; empty when the flag is absent or comes
    // last.
    const auto option = [&] (const char* name) {
        const int i = args.indexOf (name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : juce::String();
    };

    const auto outPath = option ("--out");
    // --tree alone is allowed, and it prints without writing an image.
    if (outPath.isEmpty() && ! args.contains ("--tree"))
    {
        printUsage();
        return 2;
    }

    // The GUI initialiser must exist before the processor and editor, which need the message
    // manager.
    juce::ScopedJuceInitialiser_GUI gui;
    auto processor = std::make_unique<Vuvozir2AudioProcessor>();

    // A relative path is taken from the working directory.
    if (const auto statePath = option ("--state"); statePath.isNotEmpty()
        && ! restoreState (*processor, juce::File::getCurrentWorkingDirectory().getChildFile (statePath)))
    {
        std::cerr << "cannot read the state " << statePath << "\n";
        return 1;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    // With "800x600" this sets 800 by 600; the case-insensitive match also accepts "800X600".
    if (const auto size = option ("--size"); size.isNotEmpty())
        editor->setSize (size.upToFirstOccurrenceOf ("x", false, true).getIntValue(),
                         size.fromFirstOccurrenceOf ("x", false, true).getIntValue());

    if (const auto seconds = option ("--audio"); seconds.isNotEmpty())
        runAudio (*processor, seconds.getDoubleValue());
    // Lets messages queued by the editor's creation or the audio run before painting.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    juce::Component* target = editor.get();
    if (const auto name = option ("--component"); name.isNotEmpty())
        target = findByName (*editor, name);
    if (target == nullptr)
    {
        std::cerr << "no component named " << option ("--component") << "\n";
        return 1;
    }

    if (args.contains ("--tree"))
        printTree (*target, 0);

    int result = 0;
    if (outPath.isNotEmpty())
    {
        // An unreadable scale gives 0, and the jmax below turns that into a 1 by 1 image.
        const float scale = option ("--scale").isNotEmpty() ? option ("--scale").getFloatValue() : 1.0f;
        // A 400 by 300 component at scale 2 becomes an 800 by 600 image.
        const int w = juce::jmax (1, juce::roundToInt ((float) target->getWidth() * scale));
        const int h = juce::jmax (1, juce::roundToInt ((float) target->getHeight() * scale));
        // Cleared, so anything the component leaves unpainted stays transparent in the PNG.
        juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            // The component paints in its own coordinates and the transform enlarges it, rather
            // than painting at a larger size.
            g.addTransform (juce::AffineTransform::scale (scale));
            target->paintEntireComponent (g, true);
        }

        // Visits every --probe in turn by searching again after the last match; coordinates are in
        // the rendered image's pixels, so they include the scale.
        for (int i = args.indexOf ("--probe"); i >= 0 && i + 1 < args.size(); i = args.indexOf ("--probe", false, i + 1))
        {
            const int x = args[i + 1].upToFirstOccurrenceOf (",", false, true).getIntValue();
            const int y = args[i + 1].fromFirstOccurrenceOf (",", false, true).getIntValue();
            // Printed as ARGB hex digits with alpha first.
            std::cout << "probe " << x << "," << y << " 0x"
                      << image.getPixelAt (x, y).toDisplayString (true).toLowerCase() << "\n";
        }

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (outPath);
        // Deleted first because a FileOutputStream on an existing file writes at its end, which
        // would leave the old bytes before the new PNG.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "cannot write " << outPath << "\n";
            result = 1;
        }
        else
        {
            std::cout << "wrote " << outPath << " " << w << "x" << h << "\n";
        }
    }

    // The editor goes first because it refers to its processor.
    editor.reset();
    processor.reset();
    return result;
}
