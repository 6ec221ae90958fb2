#pragma once

// What the host does with an X protocol error, on any connection of the process: Xlib keeps one
// error handler per process, so an error on the plug-in's own connection reaches the host's.
//
// A GTK host ends the process on any X error it has not trapped itself. With ORVIK_X_ERRORS=fatal
// in the environment this host does the same: it prints the error (code, request, serial) and
// exits with status 70, so a test fails on the first error as such a host would die. Otherwise
// it ignores errors, as a forgiving host does (without any handler Xlib's own one exits).
namespace orvikhost
{
constexpr int fatalXErrorExitCode = 70;

void installXErrorPolicy();

// The test driver's own connection (the input script's), which asks about windows that may go
// at any moment: its errors are never fatal. Null to end that.
void tolerateXErrorsOn (void* display);

// The connection of the host's own framework, which makes the host's windows: it sets
// window-manager properties through atoms it found missing on a server without a window manager,
// errors of the host's own making that a framework host ignores. The plug-in has a connection of
// its own, whose errors stay fatal.
void tolerateHostFrameworkXErrorsOn (void* display);
} // namespace orvikhost
