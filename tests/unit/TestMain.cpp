#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <dlfcn.h>

namespace
{
// A bare X server (the tests' Xvfb, no window manager) has never heard of the window-manager
// atoms. The framework looks them up without creating them and then uses the missing ones when
// it puts a window on the screen, which the server answers with a fatal BadAtom. Naming them
// once, before the framework connects, makes desktop windows work as under any desktop. The
// connection stays open: a server that loses its last client resets and forgets them again.
void createWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto intern = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    if (open != nullptr && intern != nullptr)
    {
        // Held in a static: the open connection is meant to last, not a leak.
        static void* display = open (nullptr);
        if (display != nullptr)
        {
            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                      "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                      "_NET_WM_STATE_HIDDEN" })
                intern (display, name, 0);
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    createWindowManagerAtoms();
    // Parameters, timers and components need the framework's message manager.
    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
