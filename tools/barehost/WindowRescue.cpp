// A close that cannot have the process's message thread in time (another host thread holds it,
// here a creation whose host callback blocks) leaves the instance's window open when effClose
// returns, and the plug-in takes it out of the host's window, which the host destroys next. The
// host keeps a window of its own beside the plug-in's in that window (a strip with its preset box
// and bypass, say): it must stay where it is, mapped, whatever the plug-in moves.
#include "BareHost.h"
#include "HostWindow.h"

#include <X11/Xlib.h>

#include <iostream>
#include <memory>
#include <thread>

namespace barehost
{
namespace
{
// The host's answer to the first question a creation asks waits this long: the creation holds the
// process's message thread meanwhile. Longer than a close waits for it.
std::atomic<int> versionAnswerWaitMs { 0 };
std::atomic<bool> versionAnswerWaiting { false };

VstIntPtr VSTCALLBACK slowToAnswerVersion (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
        if (const int waitMs = versionAnswerWaitMs.exchange (0); waitMs > 0)
        {
            versionAnswerWaiting.store (true);
            std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));
            versionAnswerWaiting.store (false);
        }
    return plainAnswer (opcode);
}

struct Tree
{
    ::Window parent = 0;
    std::vector<::Window> children;
};

Tree treeOf (Display* display, ::Window window)
{
    Tree tree;
    ::Window root = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &tree.parent, &children, &count) != 0 && children != nullptr)
    {
        tree.children.assign (children, children + count);
        XFree (children);
    }
    return tree;
}
} // namespace

int windowRescue (const Library& library, const Options& options)
{
    const int holdMs = (int) options.number ("--hold-ms", 800);

    auto window = std::make_unique<HostWindow> (1150, 700);
    auto* display = static_cast<Display*> (window->connection());
    if (display == nullptr)
    {
        std::cerr << "no X display\n";
        return 1;
    }
    // The host's strip at the top of its window; the plug-in's view is opened in the same window.
    const auto hostWindow = (::Window) window->id();
    const auto strip = XCreateSimpleWindow (display, hostWindow, 0, 670, 1150, 30, 0, 0, 0x303030);
    XMapWindow (display, strip);
    XSync (display, False);

    auto* a = createWithEditor (library, *window);
    if (a == nullptr)
        return 1;
    window->idle (a, std::chrono::milliseconds (200));
    const auto before = treeOf (display, hostWindow).children.size();

    // Another host thread creates an instance and holds the message thread while its callback waits.
    versionAnswerWaitMs.store (holdMs);
    AEffect* other = nullptr;
    std::thread creator ([&] {
        becomeHostThread();
        other = library.create (slowToAnswerVersion);
    });
    const auto giveUpAt = Clock::now() + std::chrono::seconds (10);
    while (! versionAnswerWaiting.load() && Clock::now() < giveUpAt)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    std::this_thread::sleep_for (std::chrono::milliseconds (20));

    const auto start = Clock::now();
    dispatch (a, effClose);
    const auto closeMs = millisecondsSince (start);

    // As the close returned, before the host destroys its window.
    XWindowAttributes attributes {};
    const bool stripMapped = XGetWindowAttributes (display, strip, &attributes) != 0 && attributes.map_state == IsViewable;
    const bool stripInPlace = treeOf (display, strip).parent == hostWindow;
    const auto left = treeOf (display, hostWindow).children;
    const auto pluginWindowsLeft = (long) left.size() - (stripInPlace ? 1 : 0);
    window.reset();
    creator.join();
    if (other == nullptr)
    {
        std::cerr << "no second instance\n";
        return 1;
    }

    // The posted close runs in the next idle call of a window of the plug-in's.
    HostWindow otherWindow (1150, 670);
    dispatch (other, effEditOpen, 0, 0, (void*) otherWindow.id());
    std::thread::id deleter;
    bool deleted = false;
    const auto deleteBy = Clock::now() + std::chrono::seconds (5);
    while (! (deleted = takeDeletion (a, deleter)) && Clock::now() < deleteBy)
        otherWindow.idle (other, std::chrono::milliseconds (20));
    dispatch (other, effEditClose);
    close (other);

    std::cout << "windows in the host's window before the close " << before << "; close returned after " << closeMs
              << " ms; host's strip mapped " << (stripMapped ? "yes" : "no") << ", in the host's window "
              << (stripInPlace ? "yes" : "no") << "; plug-in windows left in the host's window " << pluginWindowsLeft
              << "; instance deleted " << (deleted ? "yes" : "no") << "\n";
    return 0;
}
} // namespace barehost
