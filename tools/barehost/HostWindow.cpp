#include "HostWindow.h"

#include "../common/XErrorPolicy.h"

#include <cstdlib>
#include <iostream>
#include <thread>

#include <X11/Xlib.h>

namespace barehost
{
HostWindow::HostWindow (int width, int height)
{
    orvikhost::installXErrorPolicy();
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

HostWindow::~HostWindow()
{
    auto* connection = static_cast<Display*> (display);
    if (connection == nullptr)
        return;
    XDestroyWindow (connection, window);
    XCloseDisplay (connection);
}

bool HostWindow::hasWindowManager() const
{
    auto* connection = static_cast<Display*> (display);
    XWindowAttributes root {};
    return connection != nullptr && XGetWindowAttributes (connection, DefaultRootWindow (connection), &root) != 0
           && (root.all_event_masks & SubstructureRedirectMask) != 0;
}

bool HostWindow::awaitWindowManager()
{
    auto* connection = static_cast<Display*> (display);
    if (connection == nullptr)
        return false;
    const auto viewable = [&] {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (connection, window, &attributes) != 0 && attributes.map_state == IsViewable;
    };
    const auto end = Clock::now() + std::chrono::seconds (20);
    while (Clock::now() < end && ! (hasWindowManager() && viewable()))
    {
        pumpEvents();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return hasWindowManager() && viewable();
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

void HostWindow::idle (AEffect* effect, std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
    {
        dispatch (effect, effEditIdle);
        pumpEvents();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

int topLevelWindows()
{
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return -1;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (connection, DefaultRootWindow (connection), &root, &parent, &children, &count) == 0)
        count = 0;
    if (children != nullptr)
        XFree (children);
    XCloseDisplay (connection);
    return (int) count;
}

AEffect* createWithEditor (const Library& library, const HostWindow& window)
{
    if (! window.isOpen())
    {
        std::cerr << "no X display\n";
        return nullptr;
    }
    auto* effect = library.create();
    if (effect != nullptr)
        dispatch (effect, effEditOpen, 0, 0, (void*) window.id());
    return effect;
}

AEffect* createWithEditorShownFor (const Library& library, HostWindow& window, std::chrono::milliseconds duration)
{
    auto* effect = createWithEditor (library, window);
    if (effect != nullptr)
    {
        window.idle (effect, duration);
        dispatch (effect, effEditClose);
    }
    return effect;
}
} // namespace barehost
