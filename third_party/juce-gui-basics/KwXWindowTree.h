#pragma once

#include <atomic>

struct _XDisplay;

// Questions to the X server about windows that are not the plug-in's own: the host's, and the
// frames a window manager puts around them. Any of those can be gone by the time the question
// arrives, even while the plug-in's window lies inside: a window manager that stops managing a
// window (the host hides it) moves it out of its frame and destroys the frame. Asked through Xlib,
// such a question ends in an X error on the plug-in's connection, and the one error handler of the
// process is the host's (a GTK host ends on it). Asked here, the answer "gone" comes back to the
// caller instead. Callers hold the framework's X lock, as for any request on its connection.
class KwXWindowTree
{
public:
    // The window's parent and root; false when the window is gone. These two wait for the answer
    // wherever they are asked: the framework's walks that ask them have no use for "not now".
    static bool parentOf (_XDisplay* display, unsigned long window, unsigned long& parent, unsigned long& root) noexcept;

    // Whether the window carries the property; false when it does not, or is gone.
    static bool hasProperty (_XDisplay* display, unsigned long window, unsigned long property) noexcept;

    // Questions whose answers an idle call of the host waits for only within its time (see
    // KwMessageDeadline.h), at least a couple of milliseconds, and not at all while an earlier such
    // question is still unanswered: while another client holds the X server (XGrabServer, as a
    // screenshot of the whole screen does) it answers no one else, and an idle call that asked
    // through Xlib waited for the whole grab, 260 to 640 ms, every other window of the host with
    // it. Outside an idle call they wait for the answer, as Xlib does.
    enum class Answer
    {
        given,
        gone,      // the window is gone (or the question failed)
        notInTime, // the caller goes on with what it knew before
    };

    // The window's place in its parent, its size, and its origin on the root window.
    struct Geometry
    {
        int x = 0, y = 0, rootX = 0, rootY = 0;
        unsigned int width = 0, height = 0;
    };
    static Answer geometryOf (_XDisplay* display, unsigned long window, Geometry& geometry) noexcept;

    // The pointer's place on the root window.
    static Answer pointerOn (_XDisplay* display, unsigned long root, int& x, int& y) noexcept;
    // Whether this thread's last question of the pointer's place went unanswered in time: the
    // framework then hands its callers the place the pointer was last seen at, which a caller that
    // acts on where the pointer is now has to ask for again later.
    static bool pointerPlaceIsOld() noexcept { return pointerLate; }

    // Whether the window is viewable: mapped, and so is every window it lies in.
    static Answer viewableOf (_XDisplay* display, unsigned long window, bool& viewable) noexcept;

    // Whether a window that a window manager manages is minimised: its WM_STATE (the atom given)
    // says iconic.
    static Answer minimisedOf (_XDisplay* display, unsigned long window, unsigned long wmState, bool& minimised) noexcept;

    // The window's parent and root, and whether it carries the property: one step of a walk up to
    // a top-level window, both asked at once.
    struct Parentage
    {
        unsigned long parent = 0, root = 0;
        bool carriesProperty = false;
    };
    static Answer parentageOf (_XDisplay* display, unsigned long window, unsigned long property, Parentage& parentage) noexcept;

    // Whether a question went through XCB since this was last asked. Waiting for its answer, XCB
    // keeps the events that came before it in a queue of its own, which Xlib looks into only when
    // it reads the connection; Xlib's own questions move such events into Xlib's queue at once.
    static bool takeQuestionAsked() noexcept { return questionAsked.exchange (false); }

private:
    static inline std::atomic<bool> questionAsked { false };
    static inline thread_local bool pointerLate = false;
};
