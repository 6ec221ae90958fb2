#include "XErrorPolicy.h"

#include <X11/Xlib.h>

#include <atomic>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace orvikhost
{
namespace
{
std::atomic<void*> toleratedDisplay { nullptr };

int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

int failOnXError (Display* display, XErrorEvent* error)
{
    if (display == toleratedDisplay.load())
        return 0;

    char text[128] = {};
    XGetErrorText (display, error->error_code, text, (int) sizeof (text) - 1);
    std::fprintf (stderr,
                  "orvikhost: X error %d (%s) on request %d minor %d, serial %lu, resource 0x%lx: "
                  "a GTK host would end here\n",
                  (int) error->error_code, text, (int) error->request_code, (int) error->minor_code,
                  error->serial, error->resourceid);
    std::fflush (stderr);
    // No destructors: other threads of the host and the plug-in are still running.
    ::_exit (fatalXErrorExitCode);
}

// A desktop's window manager has named these before any program starts. The framework asks for
// them only if they exist, and on a bare test server (no window manager) it then sets a window
// type property with no name: an X error of its own making that no desktop shows.
void nameWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_PING",
                              "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                              "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE",
                              "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_ALLOWED_ACTIONS" })
        XInternAtom (display, name, False);
    XSync (display, False);
    XCloseDisplay (display);
}
} // namespace

void installXErrorPolicy()
{
    const char* policy = std::getenv ("ORVIK_X_ERRORS");
    const bool fatal = policy != nullptr && std::strcmp (policy, "fatal") == 0;
    XSetErrorHandler (fatal ? failOnXError : ignoreXError);
    if (fatal && std::getenv ("DISPLAY") != nullptr)
        nameWindowManagerAtoms();
}

void tolerateXErrorsOn (void* display)
{
    toleratedDisplay.store (display);
}
} // namespace orvikhost
