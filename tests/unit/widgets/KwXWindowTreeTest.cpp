// Before the X headers, whose macros (None, Bool) its templates would meet.
#include <gtest/gtest.h>

// The framework's X11 declarations (its loaded Xlib and its window system) are needed here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "KwXWindowTree.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
int errorsSeen = 0;

int countError (::Display*, XErrorEvent*)
{
    ++errorsSeen;
    return 0;
}

// A window of another client, made and destroyed: its id names a window that is gone, as a
// window manager's frame is right after the manager drops it.
::Window goneWindowOfAnotherClient()
{
    auto* x = juce::X11Symbols::getInstance();
    auto* other = x->xOpenDisplay (nullptr);
    if (other == nullptr)
        return 0;
    const auto window = x->xCreateWindow (other, x->xRootWindow (other, x->xDefaultScreen (other)), 0, 0, 10, 10, 0,
                                          CopyFromParent, InputOutput, nullptr, 0, nullptr);
    x->xSync (other, False);
    x->xDestroyWindow (other, window);
    x->xSync (other, False);
    x->xCloseDisplay (other);
    return window;
}
} // namespace

// Whatever the plug-in asks about a window of the host or the window manager that is gone, the
// answer comes back to it: no X error reaches the process's handler (a GTK host's ends the host).
TEST (KwXWindowTree, AWindowThatIsGoneIsAnAnswerNotAnXError)
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    juce::Component own;
    own.setBounds (0, 0, 40, 30);
    own.addToDesktop (0);
    const auto ownWindow = (::Window) (juce::pointer_sized_int) own.getPeer()->getNativeHandle();
    const auto gone = goneWindowOfAnotherClient();
    ASSERT_NE (gone, 0u);

    auto* x = juce::X11Symbols::getInstance();
    const auto wmState = x->xInternAtom (display, "WM_STATE", False);
    x->xSync (display, False);
    const auto previous = x->xSetErrorHandler (countError);
    errorsSeen = 0;

    unsigned long parent = 1, root = 1;
    const struct
    {
        const char* question;
        bool answer;
    } cases[] = {
        { "parent of the gone window", [&] { juce::XWindowSystemUtilities::ScopedXLock lock; return KwXWindowTree::parentOf (display, gone, parent, root); }() },
        { "property of the gone window", [&] { juce::XWindowSystemUtilities::ScopedXLock lock; return KwXWindowTree::hasProperty (display, gone, wmState); }() },
        { "the window system: is the gone window inside ours", system->isParentWindowOf (ownWindow, gone) },
    };
    x->xSync (display, False);
    x->xSetErrorHandler (previous);

    for (const auto& c : cases)
        EXPECT_FALSE (c.answer) << c.question;
    EXPECT_EQ (errorsSeen, 0);

    // And a window that is there is answered.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    ASSERT_TRUE (KwXWindowTree::parentOf (display, ownWindow, parent, root));
    EXPECT_NE (root, 0u);
    EXPECT_EQ (parent, root);
}
