#include "XInputScript.h"

#include "HostCommands.h"
#include "../common/XErrorPolicy.h"
#include "../common/XKeyPress.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <iostream>
#include <thread>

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

// "INDEX=V", "INDEX>V", "INDEX<V", or the same with "level" (the output's level) or "windows" (how
// many windows of the plug-in's are shown over the host's) for the index.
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
    return (c.subject == "level" || c.subject == "windows" || (c.subject.containsOnly ("0123456789") && c.subject.isNotEmpty()))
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
    Pointer (Display* d, juce::Component& e) : display (d), editor (e) {}

    // Where the point of the editor is on the screen now, as the server has the host's window: a
    // window manager frames and moves it at its own pace, on a busy machine after the script began.
    juce::Point<int> onScreen (juce::Point<int> p) const
    {
        auto* peer = editor.getPeer();
        if (peer == nullptr)
            return editor.getScreenPosition() + p;
        int x = 0, y = 0;
        Window child = 0;
        if (! XTranslateCoordinates (display, (Window) (juce::pointer_sized_int) peer->getNativeHandle(),
                                     DefaultRootWindow (display), 0, 0, &x, &y, &child))
            return editor.getScreenPosition() + p;
        return juce::Point<int> (x, y) + peer->getComponent().getLocalPoint (&editor, juce::Point<int>()) + p;
    }

    void moveTo (juce::Point<int> p)
    {
        const auto at = onScreen (p);
        XTestFakeMotionEvent (display, -1, at.x, at.y, 0);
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

    // The four events go to the server together, spaced by the server's own clock as a hand
    // spaces them: however long the plug-in takes over the first click (a sanitizer build on a
    // busy machine), the two stay within the double-click time.
    void doubleClick (juce::Point<int> p)
    {
        constexpr unsigned long stepMs = 40;
        moveTo (p);
        for (int i = 0; i < 4; ++i)
            XTestFakeButtonEvent (display, 1, i % 2 == 0 ? True : False, i == 0 ? 0 : stepMs);
        XFlush (display);
        settle (30);
    }

    bool key (const juce::String& name)
    {
        return pressKey (display, name.toRawUTF8(), [] { settle (30); });
    }

private:
    Display* display;
    juce::Component& editor;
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

// Each of the root's children but the host's window, bottom to top, with its attributes.
template <typename Visit>
void forEachOtherTopWindow (Display* display, Window host, Visit&& visit)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (children[i] != host && XGetWindowAttributes (display, children[i], &attributes) != 0)
            visit (children[i], attributes);
    }
    if (children != nullptr)
        XFree (children);
}

bool isShown (const XWindowAttributes& attributes)
{
    return attributes.map_state == IsViewable;
}

// The windows on the screen beside the host's, bottom to top as the server stacks them: each
// one that is shown, or that is transient for a window. With no window manager running, the
// top-level windows are the root's children.
void printWindows (Display* display, Window host)
{
    std::cout << "host 0x" << juce::String::toHexString ((juce::int64) host) << "\n";
    forEachOtherTopWindow (display, host, [display] (Window window, const XWindowAttributes& attributes) {
        Window transientFor = 0;
        const bool isTransient = XGetTransientForHint (display, window, &transientFor) != 0 && transientFor != 0;
        const bool shown = isShown (attributes);
        if (! shown && ! isTransient)
            return;
        std::cout << "window 0x" << juce::String::toHexString ((juce::int64) window) << (shown ? " shown" : " hidden")
                  << " transient-for 0x" << juce::String::toHexString ((juce::int64) transientFor)
                  << " above " << (hasAtomInList (display, window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE") ? "yes" : "no")
                  << " override " << (attributes.override_redirect ? "yes" : "no") << " at " << attributes.x << ","
                  << attributes.y << " size " << attributes.width << "x" << attributes.height << "\n";
    });
}

// The windows printWindows lists as shown.
int shownWindows (Display* display, Window host)
{
    int shown = 0;
    forEachOtherTopWindow (display, host, [&shown] (Window, const XWindowAttributes& attributes) {
        shown += isShown (attributes) ? 1 : 0;
    });
    return shown;
}

void printParameter (juce::AudioPluginInstance& plugin, int index)
{
    const auto& params = plugin.getParameters();
    if (juce::isPositiveAndBelow (index, params.size()))
        std::cout << "param " << index << " " << juce::String (params[index]->getValue(), 6) << "\n";
}

// What the steps work on.
struct Session
{
    juce::AudioPluginInstance& plugin;
    juce::Component& editor;
    Display* display;
    Pointer pointer;
    const std::function<float()>& outputLevel;
};

// How a step ended: done, not readable, or failed with its own message on stderr.
enum class Outcome
{
    done,
    unreadable,
    failed
};

// A step on one point, "X,Y".
template <typename Action>
Outcome atPoint (const juce::String& arg, Action&& action)
{
    juce::Point<int> p;
    if (! readPoint (arg, p))
        return Outcome::unreadable;
    action (p);
    return Outcome::done;
}

// A step that takes nothing after its name.
template <typename Action>
Outcome alone (const juce::String& arg, Action&& action)
{
    if (arg.isNotEmpty())
        return Outcome::unreadable;
    action();
    return Outcome::done;
}

Outcome drag (Session& session, const juce::String& arg)
{
    juce::Point<int> a, b;
    if (! readPoint (arg.upToFirstOccurrenceOf (">", false, false), a) || ! readPoint (arg.fromFirstOccurrenceOf (">", false, false), b))
        return Outcome::unreadable;
    // In small steps, so the plug-in sees a drag rather than a jump, starting with a few
    // pixels inside the pressed control as a hand does.
    auto& pointer = session.pointer;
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
    return Outcome::done;
}

Outcome wheel (Session& session, const juce::String& arg)
{
    const auto point = arg.upToLastOccurrenceOf (",", false, false);
    juce::Point<int> a;
    if (point.isEmpty() || ! readPoint (point, a))
        return Outcome::unreadable;
    const int notches = arg.fromLastOccurrenceOf (",", false, false).getIntValue();
    session.pointer.moveTo (a);
    for (int i = 0; i < std::abs (notches); ++i)
        session.pointer.click (a, notches > 0 ? 4u : 5u);
    return Outcome::done;
}

// The host hides or shows its window without closing the plug-in's, as a DAW does with the
// plug-in windows of a track it hides.
void showHostWindow (Session& session, bool shown)
{
    if (auto* peer = session.editor.getPeer())
    {
        const auto window = (Window) (juce::pointer_sized_int) peer->getNativeHandle();
        if (shown)
            XMapRaised (session.display, window);
        else
            XUnmapWindow (session.display, window);
        XFlush (session.display);
    }
    settle (30);
}

// "reshow X,Y held MS": another X client holds the X server MS ms, and while it does the host hides
// its window, the pointer moves to X,Y (editor coordinates) and the host shows the window again, as
// when a screenshot of the whole screen is taken just then. The plug-in's questions around the
// showing may be answered only after the hold, too late for the idle call that asked them.
Outcome reshowHeld (Session& session, const juce::String& arg)
{
    juce::Point<int> to;
    const auto ms = arg.fromFirstOccurrenceOf (" held ", false, false).trim();
    if (! readPoint (arg.upToFirstOccurrenceOf (" held ", false, false), to) || ms.isEmpty() || ! ms.containsOnly ("0123456789"))
        return Outcome::unreadable;
    auto* peer = session.editor.getPeer();
    Display* holder = XOpenDisplay (DisplayString (session.display));
    if (peer == nullptr || holder == nullptr)
    {
        std::cerr << "reshow: no window or no second X connection\n";
        if (holder != nullptr)
            XCloseDisplay (holder);
        return Outcome::failed;
    }
    const auto window = (Window) (juce::pointer_sized_int) peer->getNativeHandle();
    const auto at = session.pointer.onScreen (to);
    const int holdMs = ms.getIntValue();
    // The host's own loop goes on meanwhile, and stops at its first question until the hold ends.
    std::thread hold ([holder, window, at, holdMs] {
        XGrabServer (holder);
        XUnmapWindow (holder, window);
        XTestFakeMotionEvent (holder, -1, at.x, at.y, 0);
        XMapRaised (holder, window);
        XSync (holder, False);
        std::this_thread::sleep_for (std::chrono::milliseconds (holdMs));
        XUngrabServer (holder);
        XSync (holder, False);
    });
    settle (holdMs + 30);
    hold.join();
    XCloseDisplay (holder);
    return Outcome::done;
}

// Another program's window laid over the host's and taken away again: the plug-in is asked to
// paint all of its window anew, with the pointer left where it was. The pointer passes through the
// cover, so the plug-in sees no leave or enter and its hover stays as it was.
void coverHostWindow (Session& session)
{
    auto* display = session.display;
    const auto area = session.editor.getScreenBounds();
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel (display, DefaultScreen (display));
    const auto cover = XCreateWindow (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                      (unsigned) area.getWidth(), (unsigned) area.getHeight(), 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XShapeCombineRectangles (display, cover, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapRaised (display, cover);
    XSync (display, False);
    settle (100);
    XDestroyWindow (display, cover);
    XSync (display, False);
    settle (30);
}

void printHostAndWindows (Session& session)
{
    XSync (session.display, False);
    auto* peer = session.editor.getPeer();
    const auto host = peer != nullptr ? (Window) (juce::pointer_sized_int) peer->getNativeHandle() : (Window) 0;
    XWindowAttributes attributes {};
    if (host != 0 && XGetWindowAttributes (session.display, host, &attributes) != 0)
        std::cout << "host at " << attributes.x << "," << attributes.y << " size " << attributes.width << "x"
                  << attributes.height << "\n";
    printWindows (session.display, host);
}

Outcome until (Session& session, const juce::String& arg)
{
    Condition c;
    if (! readCondition (arg, c))
        return Outcome::unreadable;
    if (c.subject == "windows")
    {
        // A window the plug-in opens when it learns something later (an opener's failure): the
        // step says how long it took, or that it never came.
        const auto host = [&session] {
            auto* peer = session.editor.getPeer();
            return peer != nullptr ? (Window) (juce::pointer_sized_int) peer->getNativeHandle() : (Window) 0;
        };
        const auto start = juce::Time::getMillisecondCounter();
        const bool held = settleUntil ([&] {
            XSync (session.display, False);
            return holds (c, (float) shownWindows (session.display, host()));
        });
        std::cout << "until " << arg << (held ? " held after " : " not held after ")
                  << (juce::Time::getMillisecondCounter() - start) << " ms\n";
        return Outcome::done;
    }
    const auto& params = session.plugin.getParameters();
    const int index = c.subject.getIntValue();
    if (c.subject != "level" && ! juce::isPositiveAndBelow (index, params.size()))
    {
        std::cerr << "no parameter " << index << "\n";
        return Outcome::failed;
    }
    const auto& outputLevel = session.outputLevel;
    const auto actual = [&] { return c.subject == "level" ? (outputLevel ? outputLevel() : 0.0f) : params[index]->getValue(); };
    // Not reached in time: the steps after it show what was.
    settleUntil ([&] { return holds (c, actual()); });
    return Outcome::done;
}

// A step that writes a file named after it.
template <typename Write>
Outcome toFile (const juce::String& arg, const char* what, Write&& write)
{
    if (arg.isEmpty())
        return Outcome::unreadable;
    if (write (juce::File::getCurrentWorkingDirectory().getChildFile (arg)))
        return Outcome::done;
    std::cerr << "cannot " << what << " to " << arg << "\n";
    return Outcome::failed;
}

bool isNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

// Every step the script knows, by the name it starts with.
struct Verb
{
    const char* name;
    Outcome (*run) (Session&, const juce::String& arg);
};

const Verb verbs[] = {
    { "move", [] (Session& s, const juce::String& arg) { return atPoint (arg, [&] (auto p) { s.pointer.moveTo (p); }); } },
    { "down", [] (Session& s, const juce::String& arg) { return alone (arg, [&] { s.pointer.button (1, true); }); } },
    { "up", [] (Session& s, const juce::String& arg) { return alone (arg, [&] { s.pointer.button (1, false); }); } },
    { "click", [] (Session& s, const juce::String& arg) { return atPoint (arg, [&] (auto p) { s.pointer.click (p); }); } },
    { "rclick", [] (Session& s, const juce::String& arg) { return atPoint (arg, [&] (auto p) { s.pointer.click (p, 3); }); } },
    { "dblclick",
      [] (Session& s, const juce::String& arg) {
          return atPoint (arg, [&] (auto p) { s.pointer.doubleClick (p); });
      } },
    { "drag", drag },
    { "wheel", wheel },
    // The host sizes its window as a DAW fits a plug-in into its own area: the plug-in learns of
    // it only from its window being resized.
    { "hostsize",
      [] (Session& s, const juce::String& arg) {
          return atPoint (arg, [&] (auto p) {
              s.editor.setSize (p.x, p.y);
              settle (30);
          });
      } },
    { "hide", [] (Session& s, const juce::String& arg) { return alone (arg, [&] { showHostWindow (s, false); }); } },
    { "show", [] (Session& s, const juce::String& arg) { return alone (arg, [&] { showHostWindow (s, true); }); } },
    { "reshow", reshowHeld },
    { "windows", [] (Session& s, const juce::String& arg) { return alone (arg, [&] { printHostAndWindows (s); }); } },
    { "cover", [] (Session& s, const juce::String& arg) { return alone (arg, [&] { coverHostWindow (s); }); } },
    { "key",
      [] (Session& s, const juce::String& arg) { return arg.isNotEmpty() && s.pointer.key (arg) ? Outcome::done : Outcome::unreadable; } },
    { "wait",
      [] (Session&, const juce::String& arg) {
          if (! isNumber (arg))
              return Outcome::unreadable;
          settle (arg.getIntValue());
          return Outcome::done;
      } },
    { "until", until },
    { "params",
      [] (Session& s, const juce::String& arg) {
          return alone (arg, [&] {
              for (int i = 0; i < s.plugin.getParameters().size(); ++i)
                  printParameter (s.plugin, i);
          });
      } },
    { "save",
      [] (Session& s, const juce::String& arg) {
          return toFile (arg, "save the state", [&] (const juce::File& file) { return saveStateFile (s.plugin, file); });
      } },
    { "shot",
      [] (Session& s, const juce::String& arg) {
          return toFile (arg, "take a screenshot", [&] (const juce::File& file) { return saveWindowScreenshot (s.editor, file); });
      } },
    { "level",
      [] (Session& s, const juce::String& arg) {
          if (arg.isNotEmpty() || ! s.outputLevel)
              return Outcome::unreadable;
          std::cout << "level " << juce::String (s.outputLevel(), 6) << "\n";
          return Outcome::done;
      } },
    { "param",
      [] (Session& s, const juce::String& arg) {
          if (! isNumber (arg))
              return Outcome::unreadable;
          printParameter (s.plugin, arg.getIntValue());
          return Outcome::done;
      } },
};

Outcome runStep (Session& session, const juce::String& verb, const juce::String& arg)
{
    for (const auto& known : verbs)
        if (verb == known.name)
            return known.run (session, arg);
    return Outcome::unreadable;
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

    Session session { plugin, editor, display, Pointer (display, editor), outputLevel };
    bool ok = true;
    for (auto step : juce::StringArray::fromTokens (script, ";", {}))
    {
        step = step.trim();
        const auto outcome = runStep (session, step.upToFirstOccurrenceOf (" ", false, false),
                                      step.fromFirstOccurrenceOf (" ", false, false).trim());
        if (outcome == Outcome::unreadable)
            std::cerr << "cannot read the input step \"" << step << "\"\n";
        if (outcome != Outcome::done)
        {
            ok = false;
            break;
        }
    }

    XCloseDisplay (display);
    tolerateXErrorsOn (nullptr);
    return ok;
}
} // namespace orvikhost
