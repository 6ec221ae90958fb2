// The host's own top-level window on an X connection of the host's, for the plug-in's editor.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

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
    // Takes the host connection's events, as a host's GUI loop does between idle calls.
    void pumpEvents();

private:
    void* display = nullptr;
    unsigned long window = 0;
};
} // namespace barehost
