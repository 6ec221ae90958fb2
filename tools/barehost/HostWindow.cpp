#include "HostWindow.h"

#include <cstdlib>
#include <iostream>

#include <X11/Xlib.h>

namespace barehost
{
namespace
{
int xErrors = 0;

int countXError (Display*, XErrorEvent* error)
{
    ++xErrors;
    std::cerr << "barehost: X error " << (int) error->error_code << " (request " << (int) error->request_code << "."
              << (int) error->minor_code << ", serial " << error->serial << "): a GTK host would exit here\n";
    return 0;
}
} // namespace

HostWindow::HostWindow (int width, int height)
{
    XSetErrorHandler (countXError);
    if (width <= 0 || height <= 0)
        return;
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return;
    display = connection;
    window = XCreateSimpleWindow (connection, DefaultRootWindow (connection), 0, 0, (unsigned) width,
                                  (unsigned) height, 0, 0, 0);
    XMapWindow (connection, window);
    XSync (connection, False);
}

int HostWindow::numXErrors()
{
    return xErrors;
}

HostWindow::~HostWindow()
{
    auto* connection = static_cast<Display*> (display);
    if (connection == nullptr)
        return;
    XDestroyWindow (connection, window);
    XCloseDisplay (connection);
}

void HostWindow::pumpEvents()
{
    auto* connection = static_cast<Display*> (display);
    if (connection == nullptr)
        return;
    while (XPending (connection) > 0)
    {
        XEvent event;
        XNextEvent (connection, &event);
    }
}
} // namespace barehost
