// Before the X headers, whose macros (None, Bool) its templates would meet.
#include <gtest/gtest.h>

#include "PluginMessageThread.h"

// The framework's X11 declarations (its loaded Xlib and its window system) are needed here.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "KwXWindowTree.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
const juce::Point<int> movedTo { 123, 77 };

// The two ways the plug-in asks the server something on the message thread: the X library's own
// requests, and XCB's (the walks up a window's ancestry). Each reads the events that come before
// its answer off the connection, into a queue of its own.
enum class Query
{
    xlib,
    xcb
};

const char* nameOf (Query query)
{
    return query == Query::xlib ? "the X library's" : "XCB's";
}

// Message thread. A window of ours, moved by another client: the server tells us so with an event,
// which a query of ours then reads off the connection while it waits for its answer. False when
// there is no X display, or the event is not read so.
bool windowMovedAndItsEventReadByAQuery (std::unique_ptr<juce::Component>& window, Query query)
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return false;

    window = std::make_unique<juce::Component>();
    window->setBounds (10, 10, 40, 30);
    window->addToDesktop (0);
    window->setVisible (true);
    // The peer's first paint puts the window back where the component is: it is done before the move.
    window->getPeer()->performAnyPendingRepaintsNow();
    const auto handle = (::Window) (juce::pointer_sized_int) window->getPeer()->getNativeHandle();

    auto* x = juce::X11Symbols::getInstance();
    const auto connection = x->xConnectionNumber (display);
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x->xSync (display, False);
    }
    // What the window's own mapping sent is handled before the move.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);

    auto* other = x->xOpenDisplay (nullptr);
    if (other == nullptr)
        return false;
    x->xMoveResizeWindow (other, handle, movedTo.x, movedTo.y, 40, 30);
    x->xSync (other, False);
    x->xCloseDisplay (other);

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        unsigned long parent = 0, root = 0;
        if (query == Query::xlib)
            x->xSync (display, False);
        else if (! KwXWindowTree::parentOf (display, handle, parent, root))
            return false;
    }

    pollfd quiet { connection, POLLIN, 0 };
    return poll (&quiet, 1, 0) == 0 && window->getScreenPosition() != movedTo;
}
} // namespace

// Whichever loop runs the plug-in's messages, an event that a query read off the connection is
// handled at once: it does not wait for the next event the server sends, which may never come
// while the pointer rests (a drop whose button release waited so was not done).
TEST (KwBufferedInput, AnEventAQueryReadIsHandledByTheFrameworksLoop)
{
    for (const auto query : { Query::xlib, Query::xcb })
    {
        SCOPED_TRACE (nameOf (query));
        std::unique_ptr<juce::Component> window;
        if (! windowMovedAndItsEventReadByAQuery (window, query))
            GTEST_SKIP() << "no X display, or the server sent the event late";

        for (int i = 0; i < 10 && window->getScreenPosition() != movedTo; ++i)
            juce::dispatchNextMessageOnSystemQueue (true);
        EXPECT_EQ (window->getScreenPosition(), movedTo);
    }
}

// Each test runs in a process of its own, so the message thread can change hands here.
TEST (KwBufferedInput, AnEventAQueryReadIsHandledByTheQuietLoop)
{
    auto* messageManager = juce::MessageManager::getInstance();
    PluginMessageThread thread;
    thread.startThread();
    ASSERT_TRUE (thread.ready.wait (2000));
    juce::MessageManager::callAsync ([] { KwQuietMessageLoop::ensureRunning(); });

    for (const auto query : { Query::xlib, Query::xcb })
    {
        SCOPED_TRACE (nameOf (query));
        std::unique_ptr<juce::Component> window;
        std::atomic<int> setUp { 0 }; // 1 read by the query, 2 nothing to test
        std::atomic<bool> moved { false };
        juce::MessageManager::callAsync ([&] { setUp = windowMovedAndItsEventReadByAQuery (window, query) ? 1 : 2; });

        // The quiet loop sleeps up to a second at a time: three of them are time enough.
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (3);
        while (std::chrono::steady_clock::now() < giveUpAt && ! moved && setUp != 2)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            if (setUp == 1)
                juce::MessageManager::callAsync ([&] { moved = window->getScreenPosition() == movedTo; });
        }

        std::atomic<bool> gone { false };
        juce::MessageManager::callAsync ([&] {
            window.reset();
            gone = true;
        });
        while (! gone)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        if (setUp == 2)
        {
            thread.signalThreadShouldExit();
            thread.stopThread (2000);
            messageManager->setCurrentThreadAsMessageThread();
            GTEST_SKIP() << "no X display, or the server sent the event late";
        }
        EXPECT_TRUE (moved.load());
    }

    thread.signalThreadShouldExit();
    EXPECT_TRUE (thread.stopThread (2000));
    messageManager->setCurrentThreadAsMessageThread();
}
