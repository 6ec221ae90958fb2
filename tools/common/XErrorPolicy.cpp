/*
 * Chooses the process's single Xlib error handler from ORVIK_X_ERRORS, where only the exact value
 * "fatal" makes errors end the process. The fatal handler reads two atomic display slots on each
 * error and passes over errors from either, so connections can be registered or cleared at any
 * time after installation.
 */
#include "XErrorPolicy.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace orvikhost
{
namespace
{
std::atomic<void*> toleratedDisplay { nullptr };
std::atomic<void*> hostFrameworkDisplay { nullptr };

int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

int failOnXError (Display* display, XErrorEvent* error)
{
    if (display == toleratedDisplay.load() || display == hostFrameworkDisplay.load())
        return 0;

    char text[128] = {};
    // The buffer starts zeroed and only size minus one bytes are offered, so a truncated message
    // stays terminated.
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

} // namespace

void installXErrorPolicy()
{
    const char* policy = std::getenv ("ORVIK_X_ERRORS");
    // Comparison is exact: "Fatal" or an unset variable picks the ignoring handler.
    const bool fatal = policy != nullptr && std::strcmp (policy, "fatal") == 0;
    XSetErrorHandler (fatal ? failOnXError : ignoreXError);
}

void tolerateXErrorsOn (void* display)
{
    // Holds one connection: a later call replaces the earlier one.
    toleratedDisplay.store (display);
}

void tolerateHostFrameworkXErrorsOn (void* display)
{
    hostFrameworkDisplay.store (display);
}
} // namespace orvikhost
