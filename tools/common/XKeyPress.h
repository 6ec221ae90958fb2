#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// A key by its X name ("Return", "Escape", "a") pressed and released through XTest, as from a
// keyboard; `settle` runs after each of the two events. False for a name the server has no key
// for. Both hosts play keys this way.
namespace orvikhost
{
template <typename Settle>
bool pressKey (Display* display, const char* name, Settle&& settle)
{
    const KeySym symbol = XStringToKeysym (name);
    const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode (display, symbol) : 0;
    if (code == 0)
        return false;
    for (const bool pressed : { true, false })
    {
        XTestFakeKeyEvent (display, code, pressed ? True : False, 0);
        XFlush (display);
        settle();
    }
    return true;
}
} // namespace orvikhost
