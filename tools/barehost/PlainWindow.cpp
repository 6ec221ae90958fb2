// The editor in the plainest window a host can give it: a child of the root made with
// XCreateSimpleWindow, no property set on it, no window manager unless the desktop has one, and
// nothing interned on the plug-in's behalf. The window is opened, used through the real pointer
// and keyboard (XTest) and closed, several times; any X error of the process ends it (see
// HostWindow).
#include "BareHost.h"
#include "HostWindow.h"

#include "../common/XKeyPress.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <iostream>
#include <sstream>
#include <thread>

namespace barehost
{
namespace
{
struct Point
{
    int x = 0, y = 0;
};

bool readPoint (const std::string& text, Point& p)
{
    char comma = 0;
    std::istringstream stream (text);
    return static_cast<bool> (stream >> p.x >> comma >> p.y) && comma == ',';
}

// Plays one step ("click X,Y", "rclick X,Y", "move X,Y", "key NAME", "wait MS"), the points
// relative to the host's window, with the host's GUI loop running between events. False for a
// step it cannot read.
bool playStep (HostWindow& window, AEffect* effect, const std::string& step)
{
    auto* display = static_cast<Display*> (window.connection());
    std::istringstream words (step);
    std::string verb, argument;
    words >> verb >> argument;
    const auto settle = [&] (int ms) { window.idle (effect, std::chrono::milliseconds (ms)); };

    Point p;
    if ((verb == "click" || verb == "rclick" || verb == "move") && readPoint (argument, p))
    {
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates (display, (::Window) window.id(), DefaultRootWindow (display), p.x, p.y, &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, -1, rootX, rootY, 0);
        XFlush (display);
        settle (30);
        if (verb == "move")
            return true;
        const unsigned int button = verb == "click" ? 1 : 3;
        for (const bool pressed : { true, false })
        {
            XTestFakeButtonEvent (display, button, pressed ? True : False, 0);
            XFlush (display);
            settle (30);
        }
        return true;
    }
    if (verb == "key" && ! argument.empty())
        return orvikhost::pressKey (display, argument.c_str(), [&] { settle (30); });
    if (verb == "wait" && ! argument.empty() && argument.find_first_not_of ("0123456789") == std::string::npos)
    {
        settle (std::stoi (argument));
        return true;
    }
    return false;
}
} // namespace

int plainWindow (const Library& library, const Options& options)
{
    const int opens = (int) options.number ("--opens", 3);
    const auto idleMs = std::chrono::milliseconds ((long long) (options.number ("--seconds", 0.4) * 1000.0));
    const auto script = options.get ("--input", "");

    HostWindow window (1150, 670);
    if (! window.isOpen())
    {
        std::cerr << "no X display\n";
        return 1;
    }
    if (options.has ("--window-manager") && ! window.awaitWindowManager())
    {
        std::cerr << "no window manager came\n";
        return 1;
    }
    std::cout << "window manager " << (window.hasWindowManager() ? "yes" : "no") << "\n";
    auto* effect = library.create();
    if (effect == nullptr)
    {
        std::cerr << "no instance\n";
        return 1;
    }

    for (int open = 0; open < opens; ++open)
    {
        dispatch (effect, effEditOpen, 0, 0, (void*) window.id());
        window.idle (effect, idleMs);
        std::istringstream steps (script);
        for (std::string step; std::getline (steps, step, ';');)
        {
            if (step.find_first_not_of (" ") == std::string::npos)
                continue;
            if (! playStep (window, effect, step))
            {
                std::cerr << "cannot read the step \"" << step << "\"\n";
                return 2;
            }
        }
        dispatch (effect, effEditClose);
        window.idle (effect, std::chrono::milliseconds (50));
    }
    close (effect);
    std::cout << "opens " << opens << "\n";
    return 0;
}
} // namespace barehost
