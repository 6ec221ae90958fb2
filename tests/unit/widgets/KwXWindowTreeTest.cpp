// Before the X headers, whose macros (None, Bool) its templates would meet.
#include <gtest/gtest.h>

// The framework's X11 declarations (its loaded Xlib and its window system) are needed here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "KwXWindowTree.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "KwMessageDeadline.h"

#include <chrono>
#include <functional>
#include <thread>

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
    bool viewable = true;
    KwXWindowTree::Parentage parentage;
    const auto given = KwXWindowTree::Answer::given;
    const struct
    {
        const char* question;
        bool answer;
    } cases[] = {
        { "parent of the gone window", [&] { juce::XWindowSystemUtilities::ScopedXLock lock; return KwXWindowTree::parentOf (display, gone, parent, root); }() },
        { "property of the gone window", [&] { juce::XWindowSystemUtilities::ScopedXLock lock; return KwXWindowTree::hasProperty (display, gone, wmState); }() },
        { "parentage of the gone window", [&] { juce::XWindowSystemUtilities::ScopedXLock lock; return KwXWindowTree::parentageOf (display, gone, wmState, parentage) == given; }() },
        { "whether the gone window is viewable", [&] { juce::XWindowSystemUtilities::ScopedXLock lock; return KwXWindowTree::viewableOf (display, gone, viewable) == given; }() },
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

// Inside a host's idle call, while another client holds the X server (a screenshot of the whole
// screen), a question is answered "not in time" within the call's time rather than waited for until
// the grab ends; once the server answers again, so does the question.
TEST (KwXWindowTree, AQuestionInAnIdleCallDoesNotWaitForAServerAnotherClientHolds)
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    auto* x = juce::X11Symbols::getInstance();
    auto* other = display != nullptr ? x->xOpenDisplay (nullptr) : nullptr;
    if (other == nullptr)
        GTEST_SKIP() << "no X display";

    juce::Component own;
    own.setBounds (0, 0, 40, 30);
    own.addToDesktop (0);
    own.setVisible (true);
    const auto ownWindow = (::Window) (juce::pointer_sized_int) own.getPeer()->getNativeHandle();
    const auto root = x->xRootWindow (display, x->xDefaultScreen (display));
    const auto wmState = system->getAtoms().state;
    x->xSync (display, False);

    using Clock = std::chrono::steady_clock;
    bool viewable = false, minimised = true;
    KwXWindowTree::Parentage parentage;
    KwXWindowTree::Geometry geometry;
    int pointerX = 0, pointerY = 0;
    const struct
    {
        const char* question;
        std::function<KwXWindowTree::Answer()> ask;
    } questions[] = {
        { "whether a window is viewable", [&] { return KwXWindowTree::viewableOf (display, ownWindow, viewable); } },
        { "a window's parentage", [&] { return KwXWindowTree::parentageOf (display, ownWindow, wmState, parentage); } },
        { "whether a window is minimised", [&] { return KwXWindowTree::minimisedOf (display, ownWindow, wmState, minimised); } },
        { "a window's geometry", [&] { return KwXWindowTree::geometryOf (display, ownWindow, geometry); } },
        { "the pointer's place", [&] { return KwXWindowTree::pointerOn (display, root, pointerX, pointerY); } },
    };
    const auto askInIdleCall = [] (const std::function<KwXWindowTree::Answer()>& ask)
    {
        const kwvst2::MessageDeadline::Scope call (Clock::now() + std::chrono::milliseconds (5));
        juce::XWindowSystemUtilities::ScopedXLock lock;
        return ask();
    };

    for (const auto& q : questions)
    {
        SCOPED_TRACE (q.question);
        // Held long past the call's time; let go by the holder whatever the question did.
        x->xGrabServer (other);
        x->xSync (other, False);
        std::thread holder ([&] {
            std::this_thread::sleep_for (std::chrono::milliseconds (600));
            x->xUngrabServer (other);
            x->xSync (other, False);
        });
        const auto start = Clock::now();
        const auto held = askInIdleCall (q.ask);
        const double waitedMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        // An earlier question left unanswered: the next one is not asked at all.
        const auto again = askInIdleCall (q.ask);
        holder.join();

        EXPECT_EQ (held, KwXWindowTree::Answer::notInTime);
        EXPECT_EQ (again, KwXWindowTree::Answer::notInTime);
        EXPECT_LT (waitedMs, 300.0);

        auto answer = KwXWindowTree::Answer::notInTime;
        for (const auto giveUp = Clock::now() + std::chrono::seconds (5); answer == KwXWindowTree::Answer::notInTime && Clock::now() < giveUp;)
            answer = askInIdleCall (q.ask);
        EXPECT_EQ (answer, KwXWindowTree::Answer::given);
    }
    EXPECT_TRUE (viewable);
    EXPECT_FALSE (minimised);
    EXPECT_EQ (parentage.parent, root);
    EXPECT_EQ (geometry.width, 40u);
    x->xCloseDisplay (other);
}
