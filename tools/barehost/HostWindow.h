// The host's own top-level window on an X connection of the host's, for the plug-in's editor.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BareHost.h"

#include <chrono>
#include <string>
#include <vector>

namespace barehost
{
class HostWindow
{
public:
    // A GTK host dies on any X error of the process, whichever connection it came on: with
    // ORVIK_X_ERRORS=fatal this host does too (the framework host's policy).
    HostWindow (int width, int height);
    ~HostWindow();

    bool isOpen() const { return window != 0; }
    long long id() const { return (long long) window; }
    // The host's own X connection (a Display*), for the events it plays at the plug-in's window.
    void* connection() const { return display; }

    // Whether a window manager runs on the display (some client redirects the root's children).
    bool hasWindowManager() const;
    // Waits (at most 20 s) until a window manager runs and shows this window; false if none came.
    bool awaitWindowManager();
    // Takes the host connection's events, as a host's GUI loop does between idle calls.
    void pumpEvents();

    // A host's GUI thread for a while: an idle call to the plug-in about every 10 ms, the host's
    // own events in between.
    void idle (AEffect* effect, std::chrono::milliseconds duration);

private:
    void* display = nullptr;
    unsigned long window = 0;
};

// The windows at the top of the display's tree now (the root's children), on a connection of its
// own; -1 without a display. Any the plug-in left behind (a window moved out of the host's) count.
int topLevelWindows();
// The same windows by id, and what one of them is (its name, size, whether it is shown), or "gone".
std::vector<unsigned long> topLevelWindowIds();
std::string describeWindow (unsigned long id);
// "gone after N ms" once the window is, or "still there after" the limit.
std::string goneWithin (unsigned long id, std::chrono::milliseconds limit);

// An instance made and switched on, its editor opened in the window; null (and said why) when the
// window or the instance could not be had.
AEffect* createWithEditor (const Library& library, const HostWindow& window);

// The same, its window then idled for a while and closed, as a host shows a window for a moment.
AEffect* createWithEditorShownFor (const Library& library, HostWindow& window, std::chrono::milliseconds duration);
} // namespace barehost
