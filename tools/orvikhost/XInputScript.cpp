#include "XInputScript.h"

#include "HostCommands.h"
#include "XErrorPolicy.h"
#include "XKeyPress.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <iostream>

namespace orvikhost
{
namespace
{
// The plug-in handles its events on its own message thread; the host's loop keeps running
// meanwhile, as a DAW's does.
void settle (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// How long a condition may take before the script goes on regardless: long enough for a plug-in
// built with a sanitizer on a busy machine, and the steps after it report what was reached.
constexpr int conditionTimeoutMs = 20000;

// Runs the host's loop until the condition holds or the time is up; returns whether it held.
bool settleUntil (const std::function<bool()>& condition, int timeoutMs = conditionTimeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (! condition())
    {
        if ((int) (juce::Time::getMillisecondCounter() - start) > timeoutMs)
            return false;
        settle (20);
    }
    return true;
}

// The plug-in maps its own window into the host's once its editor is built, on its own thread;
// pointer events that come before then go to the host's empty window instead.
bool hasViewableChild (Display* display, Window parent)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
        return false;
    bool viewable = false;
    for (unsigned int i = 0; i < count && ! viewable; ++i)
    {
        XWindowAttributes attributes {};
        viewable = XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable;
    }
    if (children != nullptr)
        XFree (children);
    return viewable;
}

// "INDEX=V", "INDEX>V", "INDEX<V", or the same with "level" for the index.
struct Condition
{
    juce::String subject;
    juce::juce_wchar relation = 0;
    float value = 0.0f;
};

bool readCondition (const juce::String& text, Condition& c)
{
    const int at = text.indexOfAnyOf ("=<>");
    if (at <= 0)
        return false;
    c.subject = text.substring (0, at).trim();
    c.relation = text[at];
    const auto value = text.substring (at + 1).trim();
    c.value = value.getFloatValue();
    return (c.subject == "level" || (c.subject.containsOnly ("0123456789") && c.subject.isNotEmpty()))
           && value.isNotEmpty() && value.containsOnly ("-+.0123456789e");
}

bool holds (const Condition& c, float actual)
{
    switch (c.relation)
    {
        case '<': return actual < c.value;
        case '>': return actual > c.value;
        default: return std::abs (actual - c.value) < 1.0e-5f;
    }
}

bool readPoint (const juce::String& text, juce::Point<int>& p)
{
    const auto parts = juce::StringArray::fromTokens (text, ",", {});
    if (parts.size() != 2 || ! parts[0].trim().containsOnly ("-0123456789") || ! parts[1].trim().containsOnly ("-0123456789"))
        return false;
    p = { parts[0].getIntValue(), parts[1].getIntValue() };
    return true;
}

class Pointer
{
public:
    Pointer (Display* d, juce::Point<int> editorOrigin) : display (d), origin (editorOrigin) {}

    void moveTo (juce::Point<int> p)
    {
        XTestFakeMotionEvent (display, -1, origin.x + p.x, origin.y + p.y, 0);
        XFlush (display);
        settle (30);
    }

    void button (unsigned int which, bool pressed)
    {
        XTestFakeButtonEvent (display, which, pressed ? True : False, 0);
        XFlush (display);
        settle (30);
    }

    void click (juce::Point<int> p, unsigned int which = 1)
    {
        moveTo (p);
        button (which, true);
        button (which, false);
    }

    bool key (const juce::String& name)
    {
        return pressKey (display, name.toRawUTF8(), [] { settle (30); });
    }

private:
    Display* display;
    juce::Point<int> origin;
};

bool hasAtomInList (Display* display, Window window, const char* property, const char* value)
{
    const Atom name = XInternAtom (display, property, False), wanted = XInternAtom (display, value, False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty (display, window, name, 0, 64, False, XA_ATOM, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        const auto* atoms = reinterpret_cast<const Atom*> (data);
        for (unsigned long i = 0; i < count && ! found; ++i)
            found = atoms[i] == wanted;
    }
    if (data != nullptr)
        XFree (data);
    return found;
}

// The windows on the screen beside the host's, bottom to top as the server stacks them: each
// one that is shown, or that is transient for a window. With no window manager running, the
// top-level windows are the root's children.
void printWindows (Display* display, Window host)
{
    std::cout << "host 0x" << juce::String::toHexString ((juce::int64) host) << "\n";
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        const auto window = children[i];
        XWindowAttributes attributes {};
        if (window == host || XGetWindowAttributes (display, window, &attributes) == 0)
            continue;
        Window transientFor = 0;
        const bool isTransient = XGetTransientForHint (display, window, &transientFor) != 0 && transientFor != 0;
        const bool shown = attributes.map_state == IsViewable;
        if (! shown && ! isTransient)
            continue;
        std::cout << "window 0x" << juce::String::toHexString ((juce::int64) window) << (shown ? " shown" : " hidden")
                  << " transient-for 0x" << juce::String::toHexString ((juce::int64) transientFor)
                  << " above " << (hasAtomInList (display, window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE") ? "yes" : "no")
                  << " override " << (attributes.override_redirect ? "yes" : "no") << " at " << attributes.x << ","
                  << attributes.y << " size " << attributes.width << "x" << attributes.height << "\n";
    }
    if (children != nullptr)
        XFree (children);
}

void printParameter (juce::AudioPluginInstance& plugin, int index)
{
    const auto& params = plugin.getParameters();
    if (juce::isPositiveAndBelow (index, params.size()))
        std::cout << "param " << index << " " << juce::String (params[index]->getValue(), 6) << "\n";
}
} // namespace

bool runXInputScript (juce::AudioPluginInstance& plugin, juce::Component& editor, const juce::String& script,
                      std::function<float()> outputLevel)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::cerr << "no X display for the input script\n";
        return false;
    }
    tolerateXErrorsOn (display);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        std::cerr << "the X server has no XTest extension\n";
        XCloseDisplay (display);
        tolerateXErrorsOn (nullptr);
        return false;
    }

    const auto pluginWindowShown = [&] {
        auto* peer = editor.getPeer();
        return peer != nullptr && hasViewableChild (display, (Window) (juce::pointer_sized_int) peer->getNativeHandle());
    };
    if (! settleUntil (pluginWindowShown))
        std::cerr << "the plug-in's window did not show in the host's\n";

    Pointer pointer (display, editor.getScreenPosition());
    bool ok = true;
    for (auto step : juce::StringArray::fromTokens (script, ";", {}))
    {
        step = step.trim();
        const auto verb = step.upToFirstOccurrenceOf (" ", false, false);
        const auto arg = step.fromFirstOccurrenceOf (" ", false, false).trim();
        juce::Point<int> a, b;

        if (verb == "move" && readPoint (arg, a))
            pointer.moveTo (a);
        else if (verb == "down" && arg.isEmpty())
            pointer.button (1, true);
        else if (verb == "up" && arg.isEmpty())
            pointer.button (1, false);
        else if (verb == "click" && readPoint (arg, a))
            pointer.click (a);
        else if (verb == "rclick" && readPoint (arg, a))
            pointer.click (a, 3);
        else if (verb == "dblclick" && readPoint (arg, a))
        {
            pointer.click (a);
            pointer.click (a);
        }
        else if (verb == "drag" && readPoint (arg.upToFirstOccurrenceOf (">", false, false), a)
                 && readPoint (arg.fromFirstOccurrenceOf (">", false, false), b))
        {
            // In small steps, so the plug-in sees a drag rather than a jump, starting with a few
            // pixels inside the pressed control as a hand does.
            pointer.moveTo (a);
            pointer.button (1, true);
            // Held a moment before moving, as a hand does: sources start a drag only after a hold,
            // and a busy plug-in thread must see the press before the moves.
            settle (150);
            const auto direction = b - a;
            const int length = juce::jmax (1, juce::roundToInt (direction.toFloat().getDistanceFromOrigin()));
            for (int px = 1; px <= 4; ++px)
                pointer.moveTo (a + direction * px / length);
            constexpr int steps = 10;
            for (int i = 1; i <= steps; ++i)
                pointer.moveTo (a + (b - a) * i / steps);
            pointer.button (1, false);
        }
        else if (verb == "wheel" && arg.upToLastOccurrenceOf (",", false, false).isNotEmpty()
                 && readPoint (arg.upToLastOccurrenceOf (",", false, false), a))
        {
            const int notches = arg.fromLastOccurrenceOf (",", false, false).getIntValue();
            pointer.moveTo (a);
            for (int i = 0; i < std::abs (notches); ++i)
                pointer.click (a, notches > 0 ? 4u : 5u);
        }
        else if (verb == "hostsize" && readPoint (arg, a))
        {
            // The host sizes its window as a DAW fits a plug-in into its own area: the plug-in
            // learns of it only from its window being resized.
            editor.setSize (a.x, a.y);
            settle (30);
        }
        else if ((verb == "hide" || verb == "show") && arg.isEmpty())
        {
            // The host hides or shows its window without closing the plug-in's, as a DAW does
            // with the plug-in windows of a track it hides.
            if (auto* peer = editor.getPeer())
            {
                const auto window = (Window) (juce::pointer_sized_int) peer->getNativeHandle();
                if (verb == "hide")
                    XUnmapWindow (display, window);
                else
                    XMapRaised (display, window);
                XFlush (display);
            }
            settle (30);
        }
        else if (verb == "windows" && arg.isEmpty())
        {
            XSync (display, False);
            auto* peer = editor.getPeer();
            const auto host = peer != nullptr ? (Window) (juce::pointer_sized_int) peer->getNativeHandle() : (Window) 0;
            XWindowAttributes attributes {};
            if (host != 0 && XGetWindowAttributes (display, host, &attributes) != 0)
                std::cout << "host at " << attributes.x << "," << attributes.y << " size " << attributes.width << "x"
                          << attributes.height << "\n";
            printWindows (display, host);
        }
        else if (verb == "key" && arg.isNotEmpty() && pointer.key (arg))
            ;
        else if (verb == "wait" && arg.containsOnly ("0123456789") && arg.isNotEmpty())
            settle (arg.getIntValue());
        else if (Condition c; verb == "until" && readCondition (arg, c))
        {
            const auto& params = plugin.getParameters();
            const int index = c.subject.getIntValue();
            if (c.subject != "level" && ! juce::isPositiveAndBelow (index, params.size()))
            {
                std::cerr << "no parameter " << index << "\n";
                ok = false;
                break;
            }
            const auto actual = [&] { return c.subject == "level" ? (outputLevel ? outputLevel() : 0.0f) : params[index]->getValue(); };
            // Not reached in time: the steps after it show what was.
            settleUntil ([&] { return holds (c, actual()); });
        }
        else if (verb == "params" && arg.isEmpty())
        {
            for (int i = 0; i < plugin.getParameters().size(); ++i)
                printParameter (plugin, i);
        }
        else if (verb == "save" && arg.isNotEmpty())
        {
            if (! saveStateFile (plugin, juce::File::getCurrentWorkingDirectory().getChildFile (arg)))
            {
                std::cerr << "cannot save the state to " << arg << "\n";
                ok = false;
                break;
            }
        }
        else if (verb == "shot" && arg.isNotEmpty())
        {
            if (! saveWindowScreenshot (editor, juce::File::getCurrentWorkingDirectory().getChildFile (arg)))
            {
                std::cerr << "cannot take a screenshot to " << arg << "\n";
                ok = false;
                break;
            }
        }
        else if (verb == "level" && arg.isEmpty() && outputLevel)
            std::cout << "level " << juce::String (outputLevel(), 6) << "\n";
        else if (verb == "param" && arg.containsOnly ("0123456789") && arg.isNotEmpty())
            printParameter (plugin, arg.getIntValue());
        else
        {
            std::cerr << "cannot read the input step \"" << step << "\"\n";
            ok = false;
            break;
        }
    }

    XCloseDisplay (display);
    tolerateXErrorsOn (nullptr);
    return ok;
}
} // namespace orvikhost
