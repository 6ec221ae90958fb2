// The framework's X declarations, for its display.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "HostCommands.h"

#include "AudioThreadAllocations.h"
#include "ParameterTraffic.h"
#include "StateTraffic.h"
#include "../common/XErrorPolicy.h"
#include "XInputScript.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace orvikhost
{
namespace
{
// The screen area of the window as it is shown. The plug-in draws into its own child window,
// which a component snapshot of the host side would not contain, so the pixels are read back from
// the screen. Empty when the display cannot be read.
juce::Image captureWindow (juce::Component& window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    const auto area = window.getScreenBounds();
    auto* ximage = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                              (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (ximage == nullptr)
    {
        XCloseDisplay (display);
        return {};
    }

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (ximage, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                  (juce::uint8) (pixel & 0xff)));
        }
    XDestroyImage (ximage);
    XCloseDisplay (display);
    return image;
}

bool isAllBlack (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if ((pixels.getPixelColour (x, y).getARGB() & 0x00ffffffu) != 0)
                return false;
    return true;
}
bool isSamePicture (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                return false;
    return true;
}
} // namespace

void tolerateOwnWindowsXErrors()
{
    if (auto* system = juce::XWindowSystem::getInstance())
        tolerateHostFrameworkXErrorsOn (system->getDisplay());
}

bool saveWindowScreenshot (juce::Component& window, const juce::File& file)
{
    // The plug-in paints on its own schedule, driven by the idle calls of the host's message
    // loop: keep the loop running until something is on the screen, for a few seconds at most.
    auto image = captureWindow (window);
    for (int attempt = 0; attempt < 50 && image.isValid() && isAllBlack (image); ++attempt)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        image = captureWindow (window);
    }
    // Inside the host's idle calls a large area is painted a band at a time, over a few calls:
    // the picture is taken once it holds still (or after two seconds, for a window that animates).
    for (int attempt = 0; attempt < 20 && image.isValid(); ++attempt)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        auto next = captureWindow (window);
        const bool still = next.isValid() && isSamePicture (image, next);
        image = next;
        if (still)
            break;
    }
    if (! image.isValid())
        return false;

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

int openEditor (juce::AudioPluginInstance& plugin, const Options& options)
{
    const int repeats = juce::jmax (1, options.get ("--repeat", "1").getIntValue());
    const int millis = (int) (options.get ("--seconds", "1").getDoubleValue() * 1000.0);

    // Parameters the window opens with, as a host sets them from its project.
    if (juce::String error; ! applyParameterSettings (plugin, options.getAll ("--set"), error))
    {
        std::cerr << error << "\n";
        return 1;
    }

    // Optionally keep audio running on its own thread while the window opens and closes, and
    // a second thread changing parameters, which the open editor then follows.
    std::atomic<bool> stopAudio { false };
    std::thread audioThread;
    std::atomic<int> audioBlocks { 0 }, nonFiniteBlocks { 0 };
    std::atomic<float> lastOutputRms { 0.0f };
    std::atomic<std::size_t> audioAllocations { 0 };
    const bool withAudio = options.has ("--with-audio");
    if (withAudio)
    {
        const int block = 256;
        plugin.setRateAndBufferSizeDetails (48000.0, block);
        plugin.prepareToPlay (48000.0, block);
        audioThread = std::thread ([&] {
            juce::AudioBuffer<float> buffer (juce::jmax (3, plugin.getTotalNumInputChannels()), block);
            juce::MidiBuffer midi;
            juce::Random random (5);
            while (! stopAudio.load())
            {
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);
                const auto before = AudioThreadAllocations::count();
                {
                    const AudioThreadAllocations::Scope countAllocations;
                    plugin.processBlock (buffer, midi);
                }
                audioAllocations += AudioThreadAllocations::count() - before;
                bool finite = true;
                for (int ch = 0; ch < plugin.getTotalNumOutputChannels(); ++ch)
                    for (int i = 0; i < block; ++i)
                        finite = finite && std::isfinite (buffer.getSample (ch, i));
                if (! finite)
                    ++nonFiniteBlocks;
                lastOutputRms.store (buffer.getRMSLevel (0, 0, block));
                ++audioBlocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }
    ParameterTraffic parameterTraffic (plugin, options.has ("--param-thread"), 17, std::chrono::microseconds (500));

    // Optionally --state-threads host threads restoring the --state-during states and saving
    // in turn (see StateTraffic) while windows open and close.
    juce::Array<juce::MemoryBlock> states;
    if (! readStateFiles (plugin, options.getAll ("--state-during"), states))
        return 1;
    StateTraffic stateTraffic (plugin, states, juce::jmax (0, options.get ("--state-threads", "0").getIntValue()), 7);

    // States the host restores from its message thread every 60 ms while windows open and close.
    struct StateCycler : juce::Timer
    {
        juce::AudioPluginInstance& target;
        std::mutex& chunkCallLock;
        const juce::Array<juce::MemoryBlock>& chunks;
        int restores = 0;

        StateCycler (juce::AudioPluginInstance& p, std::mutex& lock, const juce::Array<juce::MemoryBlock>& c)
            : target (p), chunkCallLock (lock), chunks (c)
        {
        }
        void timerCallback() override
        {
            const std::lock_guard<std::mutex> lock (chunkCallLock);
            if (restoreChunk (target, chunks.getReference (restores % chunks.size())))
                ++restores;
        }
    } stateCycler (plugin, stateTraffic.chunkCallLock, states);
    if (! states.isEmpty())
        stateCycler.startTimer (60);

    int result = 0;
    for (int r = 0; r < repeats && result == 0; ++r)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        if (editor == nullptr)
        {
            std::cerr << "the plug-in gave no editor\n";
            result = 1;
            break;
        }

        // For a screenshot the window must be on the desktop: the plug-in's own X window is
        // embedded into it only once it has a native window, and only then is anything drawn.
        const bool onDesktop = options.has ("--screenshot") || options.has ("--input") || options.has ("--on-desktop");
        tolerateOwnWindowsXErrors();
        // The native window is made at the editor's size, as a DAW sizes its window from the
        // plug-in's before showing it. Made first and resized after, it started at 128x128, and a
        // window manager that framed it while busy could keep that size and drop the resize.
        juce::DocumentWindow window ("orvikhost", juce::Colours::black, 0, false);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (0, 0);
        if (onDesktop)
            window.addToDesktop();
        window.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (millis);

        std::cout << "editor " << editor->getWidth() << "x" << editor->getHeight() << "\n";
        if (options.has ("--input") && r == repeats - 1 && ! runXInputScript (plugin, *editor, options.get ("--input"), [&] { return lastOutputRms.load(); }))
            result = 1;
        if (options.has ("--screenshot") && r == repeats - 1
            && ! saveWindowScreenshot (window, juce::File::getCurrentWorkingDirectory().getChildFile (options.get ("--screenshot"))))
        {
            std::cerr << "cannot take a screenshot\n";
            result = 1;
        }
        window.clearContentComponent();
    }

    stateCycler.stopTimer();
    stopAudio.store (true);
    if (audioThread.joinable())
        audioThread.join();
    parameterTraffic.stop();
    stateTraffic.stop();

    if (! states.isEmpty())
    {
        std::cout << "state restores " << stateCycler.restores + stateTraffic.restores.load();
        if (stateTraffic.numThreads() > 0)
            std::cout << ", saves " << stateTraffic.saves.load() << ", unreadable saves " << stateTraffic.unreadableSaves.load()
                      << ", longest host-thread call " << stateTraffic.longestCallMs() << " ms";
        std::cout << "\n";
        if (stateTraffic.unreadableSaves.load() > 0)
            result = 4;
    }

    if (withAudio)
    {
        std::cout << "audio blocks " << audioBlocks.load() << ", non-finite blocks " << nonFiniteBlocks.load();
        if (AudioThreadAllocations::isAvailable())
            std::cout << ", audio-thread allocations " << audioAllocations.load();
        std::cout << "\n";
        if (nonFiniteBlocks.load() > 0)
            result = 3;
    }
    return result;
}
} // namespace orvikhost
