/*
 * Gives the host a bare X window to embed a plug-in's editor in, together with the X queries the
 * runners use around it. A HostWindow opens its own display connection and a mapped top-level
 * window, and createWithEditor hands that window to the plug-in through effEditOpen. Idle then
 * calls effEditIdle about every 10 ms while draining the connection's events, and the destructor
 * destroys the window and closes the connection. The free functions that inspect other windows
 * each open a short-lived connection of their own, so their requests and errors stay off the
 * window's connection.
 */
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
    // The error policy is installed before any check, so it is in place even when the size is
    // refused or no display opens.
    orvikhost::installXErrorPolicy();
    if (width <= 0 || height <= 0)
        return;
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return;
    // display is set only once the connection exists, so the destructor and every member that
    // checks it for null does nothing for a window that never opened.
    display = connection;
    window = XCreateSimpleWindow (connection, DefaultRootWindow (connection), 0, 0, (unsigned) width,
                                  (unsigned) height, 0, 0, 0);
    XMapWindow (connection, window);
    // XSync waits until the server has processed the create and map requests, so the id is valid
    // on the server before any plug-in is given it.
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
    // Only one client can select SubstructureRedirect on the root, and a window manager does so.
    // Because all_event_masks is the union over every client, the bit shows whether a manager is
    // running. The result is false without a display.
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
    // A map that reaches the server while the window manager is still starting is redirected to
    // it as a request that openbox drops, and the window then stays unmapped for good: once the
    // manager has held the root for a while and the window is still not shown, it is mapped again.
    const auto end = Clock::now() + std::chrono::seconds (20);
    // max means no remap is scheduled yet. For example, a manager first seen at 1.2 s gets the
    // window mapped again at 1.7 s and then every 2 s after that (3.7 s, 5.7 s), until the window
    // is viewable or 20 s have passed.
    auto mapAgainAt = Clock::time_point::max();
    for (;;)
    {
        const bool managed = hasWindowManager();
        if (managed && viewable())
            return true;
        const auto now = Clock::now();
        if (now >= end)
            return false;
        if (managed && mapAgainAt == Clock::time_point::max())
            mapAgainAt = now + std::chrono::milliseconds (500);
        if (now >= mapAgainAt)
        {
            XMapWindow (connection, window);
            XFlush (connection);
            mapAgainAt = now + std::chrono::seconds (2);
        }
        pumpEvents();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

// Events are read and thrown away, so the queue on this connection does not grow while a runner
// loops.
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
    // With 300 ms, calls at about 0, 10, ... 290 ms give at most about 30 effEditIdle calls, and
    // fewer if the plug-in's idle is slow. A zero duration makes none.
    while (Clock::now() < end)
    {
        dispatch (effect, effEditIdle);
        pumpEvents();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

namespace
{
// The root's children on a connection of its own; false without a display.
bool queryTopLevelWindows (std::vector<unsigned long>& ids)
{
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // If XQueryTree fails, ids is left as the caller passed it and true is still returned.
    if (XQueryTree (connection, DefaultRootWindow (connection), &root, &parent, &children, &count) != 0)
        ids.assign (children, children + count);
    if (children != nullptr)
        XFree (children);
    XCloseDisplay (connection);
    return true;
}
} // namespace

// -1 means no display could be opened, which keeps it apart from a root with no children.
int topLevelWindows()
{
    std::vector<unsigned long> ids;
    return queryTopLevelWindows (ids) ? (int) ids.size() : -1;
}

// The result is empty both when there is no display and when the root has no children.
std::vector<unsigned long> topLevelWindowIds()
{
    std::vector<unsigned long> ids;
    queryTopLevelWindows (ids);
    return ids;
}

namespace
{
// False when the window is gone; otherwise look sees it first. A window that goes meanwhile is an
// error on this connection alone, never one of the plug-in's.
template <typename Look>
bool lookAt (unsigned long id, Look&& look)
{
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return false;
    orvikhost::tolerateXErrorsOn (connection);
    XWindowAttributes attributes {};
    const bool exists = XGetWindowAttributes (connection, id, &attributes) != 0;
    if (exists)
        look (connection, attributes);
    // Syncing before the tolerance is lifted makes the server report any error from the requests
    // above while they are still tolerated.
    XSync (connection, False);
    orvikhost::tolerateXErrorsOn (nullptr);
    XCloseDisplay (connection);
    return exists;
}
} // namespace

std::string describeWindow (unsigned long id)
{
    // A window that exists gives, for example, named "", 1150x670, shown; a null name from
    // XFetchName prints as empty quotes.
    std::string text = "gone";
    lookAt (id, [&] (Display* connection, const XWindowAttributes& attributes) {
        char* name = nullptr;
        XFetchName (connection, id, &name);
        text = std::string ("named \"") + (name != nullptr ? name : "") + "\", " + std::to_string (attributes.width) + "x"
               + std::to_string (attributes.height) + (attributes.map_state == IsViewable ? ", shown" : ", not shown")
               + (attributes.c_class == InputOnly ? ", input only" : "");
        if (name != nullptr)
            XFree (name);
    });
    return text;
}

std::string goneWithin (unsigned long id, std::chrono::milliseconds limit)
{
    const auto start = Clock::now();
    // Each poll opens a fresh connection. The first check comes before any wait, so a window that
    // is already gone reports about 0 ms, and later checks come about every 5 ms.
    while (lookAt (id, [] (Display*, const XWindowAttributes&) {}))
    {
        if (Clock::now() - start >= limit)
            return "still there after " + std::to_string (limit.count()) + " ms";
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return "gone after " + std::to_string ((long long) millisecondsSince (start)) + " ms";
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

// The instance stays open after its editor closes, so the caller owns it and must close it, as
// hostPages does. The result is null when there is no display or no instance could be made.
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
