// A DAW's window thread: one host thread opens the editors of several instances and idles each
// open window in turn while audio runs, its own windows overlapping and raised one after another
// (as a user clicks through them), each editor embedded in a child of the host's window. Every
// idle call of one window is time every other window waits: prints how long they took.
// With --open-every-ms the windows open one after another while the open ones are idled, each
// mapped over the others when it opens, as a user opens them from a mixer; --round-ms is the
// pause between two rounds of idle calls (Ardour 7 idles all its plug-in windows about every
// 45 ms, so more work waits for each round); --settle-after-any-open counts a call as one of the
// first after an opening while any window opened less than --settle-ms ago, not only its own.
// --other-window-moves N moves a small window of the host's own, beside the others, N times before
// each round, as other windows on the screen move and restack: each move is a ConfigureNotify that
// every X client watching the root's children hears of.
// --server-grab-ms N has another X client hold the X server (XGrabServer on a connection of its
// own) for N ms, again and again with as long a pause, as a screenshot of the whole screen does: the
// server then reads and answers no one else.
// --cpu-bound-ms N counts the calls that took more than N ms of the thread's own CPU.
// --own-window-clicks "X,Y; X,Y" clicks through the real pointer (XTest) at those points of the
// last window's editor once every window has settled, raising that window first (and no other
// until the last click) and idling 800 ms between clicks, as a user opens a chooser or an alert
// over one of the windows; with --server-grab-ms no grab begins from the first click until a second
// after the window they opened is shown. The calls until then are tallied apart; the tally says how
// many windows of the plug-in's own stood over the host's windows at the end, and how many grabs
// came while they were open.
// --grabs-while-open N idles on until N grabs came while the window the clicks opened was open.
#include "BareHost.h"

#include "../common/XErrorPolicy.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace barehost
{
namespace
{
// The host's strip above the plug-in's view (its preset box and bypass), as a DAW's plug-in
// window has.
constexpr int hostStripHeight = 30;
constexpr int editorWidth = 1150, editorHeight = 670;

struct Window
{
    AEffect* effect = nullptr;
    ::Window frame = 0, socket = 0;
    Clock::time_point openedAt;
};

// Every instance's audio in turn, one block each, paced at the stream's rate.
class HostAudio
{
public:
    explicit HostAudio (const std::vector<Window>& windowsToPlay) : windows (windowsToPlay)
    {
        thread = std::thread ([this] { run(); });
    }

    ~HostAudio()
    {
        stop.store (true);
        thread.join();
    }

private:
    void run()
    {
        becomeHostThread();
        constexpr int block = 512;
        constexpr double rate = 48000.0;
        std::vector<std::vector<float>> ins (8, std::vector<float> (block)), outs (8, std::vector<float> (block));
        std::vector<float*> inPointers, outPointers;
        for (auto& channel : ins)
            inPointers.push_back (channel.data());
        for (auto& channel : outs)
            outPointers.push_back (channel.data());
        double phase = 0.0;
        auto next = Clock::now();
        while (! stop.load())
        {
            for (int i = 0; i < block; ++i, phase += 220.0 / rate)
                for (auto& channel : ins)
                    channel[(size_t) i] = 0.5f * (float) std::sin (6.283185307179586 * phase);
            for (const auto& window : windows)
                window.effect->processReplacing (window.effect, inPointers.data(), outPointers.data(), block);
            next += std::chrono::microseconds ((long long) (1.0e6 * block / rate));
            std::this_thread::sleep_until (next);
        }
    }

    const std::vector<Window>& windows;
    std::atomic<bool> stop { false };
    std::thread thread;
};

bool awaitViewable (Display* display, ::Window window)
{
    const auto end = Clock::now() + std::chrono::seconds (20);
    while (Clock::now() < end)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
            return true;
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return false;
}

// What the calling thread itself ran, in milliseconds: on a machine busy with other work an idle
// call's wall time also holds the time other processes had the core.
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return 1.0e3 * (double) t.tv_sec + 1.0e-6 * (double) t.tv_nsec;
}

// How often the calling thread has given up its core by waiting (for the X server's answer among
// others): time a call waits is not the thread's own CPU time, however long.
long threadWaits()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Another client of the X server that grabs it for a while, lets go for as long, and so on.
class ServerGrabber
{
public:
    explicit ServerGrabber (int holdMs) : hold (std::chrono::milliseconds (holdMs))
    {
        display = XOpenDisplay (nullptr);
        if (display != nullptr)
            thread = std::thread ([this] { run(); });
    }

    ~ServerGrabber()
    {
        stop.store (true);
        if (thread.joinable())
            thread.join();
        if (display != nullptr)
            XCloseDisplay (display);
    }

    int grabs() const { return count.load(); }

    // No grab begins before `until`; one under way ends as usual.
    void holdOff (Clock::time_point until)
    {
        std::lock_guard<std::mutex> lock (mutex);
        heldOffUntil = until;
    }

    bool isGrabbing()
    {
        std::lock_guard<std::mutex> lock (mutex);
        return grabbing;
    }

private:
    void run()
    {
        while (! stop.load())
        {
            {
                std::lock_guard<std::mutex> lock (mutex);
                grabbing = Clock::now() >= heldOffUntil;
            }
            if (! grabbing)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
                continue;
            }
            XGrabServer (display);
            XSync (display, False);
            count.fetch_add (1);
            std::this_thread::sleep_for (hold);
            XUngrabServer (display);
            XSync (display, False);
            {
                std::lock_guard<std::mutex> lock (mutex);
                grabbing = false;
            }
            std::this_thread::sleep_for (hold);
        }
    }

    Display* display = nullptr;
    const std::chrono::milliseconds hold;
    std::atomic<bool> stop { false };
    std::atomic<int> count { 0 };
    std::mutex mutex;
    Clock::time_point heldOffUntil;
    bool grabbing = false;
    std::thread thread;
};

// How many viewable windows, top-level or framed by a window manager, are transient for one of
// the frames: the plug-in's own windows (choosers, alerts) over the host's windows.
std::vector<::Window> windowsTransientFor (Display* display, const std::vector<::Window>& frames)
{
    std::vector<::Window> found;
    const std::function<void (::Window, int)> look = [&] (::Window parent, int depth)
    {
        ::Window root = 0, grandparent = 0, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree (display, parent, &root, &grandparent, &children, &n) == 0)
            return;
        for (unsigned int i = 0; i < n; ++i)
        {
            ::Window owner = 0;
            XWindowAttributes attributes {};
            if (XGetTransientForHint (display, children[i], &owner) != 0
                && std::find (frames.begin(), frames.end(), owner) != frames.end()
                && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                found.push_back (children[i]);
            else if (depth < 2)
                look (children[i], depth + 1);
        }
        if (children != nullptr)
            XFree (children);
    };
    look (DefaultRootWindow (display), 1);
    return found;
}

// Clicks of the real pointer at points of a window's editor: moved there, then pressed and
// released a round or two of idle calls later, so that the plug-in sees each as a user makes it.
// What is measured is the time the plug-in's own window they open stays open, not its opening: no
// server grab begins from the first click until a second after that window is shown.
class Clicker
{
public:
    Clicker (Display* hostDisplay, const std::string& points) : display (hostDisplay)
    {
        std::istringstream steps (points);
        for (std::string step; std::getline (steps, step, ';');)
        {
            std::istringstream words (step);
            int x = 0, y = 0;
            char comma = 0;
            if (words >> x >> comma >> y && comma == ',')
                clicks.push_back ({ x, y });
        }
    }

    // Plays the step that is due of the clicks into `frame`'s editor (in `socket`), the first at
    // `from` once no grab is under way; then watches for the window they open over the frames.
    void play (const std::vector<::Window>& frames, ::Window socket, Clock::time_point from, ServerGrabber* grabber)
    {
        const auto now = Clock::now();
        if (clicks.empty() || shown || now < std::max (from, nextAt))
            return;
        if (grabber != nullptr)
        {
            grabber->holdOff (now + std::chrono::seconds (1));
            if (grabber->isGrabbing())
                return;
        }
        if (done())
        {
            // The window the last click opens, not one it closes (an alert's button that opens a
            // chooser): a window still shown from before the last click does not count. However
            // slow the machine, the run goes on after a while without the window.
            const auto open = windowsTransientFor (display, frames);
            shown = std::any_of (open.begin(), open.end(),
                                 [this] (::Window w) { return std::find (beforeLastClick.begin(), beforeLastClick.end(), w) == beforeLastClick.end(); })
                    || now > nextAt + std::chrono::seconds (10);
            openingEnds = now + std::chrono::seconds (1);
            if (grabber != nullptr)
                grabsBeforeShown = grabber->grabs();
            return;
        }
        const auto& point = clicks[next / stepsPerClick];
        if (next == (clicks.size() - 1) * stepsPerClick)
            beforeLastClick = windowsTransientFor (display, frames);
        switch (next % stepsPerClick)
        {
            case 0:
            {
                if (next == 0)
                    XRaiseWindow (display, frames.back());
                int rootX = 0, rootY = 0;
                ::Window child = 0;
                XTranslateCoordinates (display, socket, DefaultRootWindow (display), point.first, point.second, &rootX,
                                       &rootY, &child);
                XTestFakeMotionEvent (display, -1, rootX, rootY, 0);
                break;
            }
            case 1: XTestFakeButtonEvent (display, 1, True, 0); break;
            default: XTestFakeButtonEvent (display, 1, False, 0); break;
        }
        XFlush (display);
        ++next;
        nextAt = now + (next % stepsPerClick == 0 ? betweenClicks : betweenSteps);
    }

    bool started() const { return next > 0; }
    bool windowShown() const { return shown; }
    bool done() const { return next == clicks.size() * stepsPerClick; }
    // From the first click until a second after the window they opened was shown.
    bool isOpening() const { return started() && (! shown || Clock::now() < openingEnds); }
    int grabsBeforeTheWindowWasShown() const { return grabsBeforeShown; }

private:
    static constexpr size_t stepsPerClick = 3;
    static constexpr auto betweenClicks = std::chrono::milliseconds (800);
    static constexpr auto betweenSteps = std::chrono::milliseconds (40);

    Display* display;
    std::vector<std::pair<int, int>> clicks;
    size_t next = 0;
    Clock::time_point nextAt, openingEnds;
    bool shown = false;
    int grabsBeforeShown = 0;
    std::vector<::Window> beforeLastClick;
};

struct Tally
{
    explicit Tally (double cpuBound) : cpuBoundMs (cpuBound) {}

    int calls = 0, over2 = 0, over10 = 0, over50 = 0, asleepOver50 = 0, overCpuBound = 0, unqueuedOver50 = 0;
    double longestMs = 0.0, longestCpuMs = 0.0, longestAsleepMs = 0.0, longestUnqueuedMs = 0.0;
    long waits = 0;
    double cpuBoundMs;

    // `queuedMs`: of the call's `ms`, the time it waited for a core, which other work on the
    // machine makes as long as it likes.
    void add (double ms, double cpuMs, long waitsInCall, double asleepMs, double queuedMs)
    {
        ++calls;
        unqueuedOver50 += ms - queuedMs > 50.0 ? 1 : 0;
        longestUnqueuedMs = std::max (longestUnqueuedMs, ms - queuedMs);
        overCpuBound += cpuBoundMs > 0.0 && cpuMs > cpuBoundMs ? 1 : 0;
        waits += waitsInCall;
        over2 += ms > 2.0 ? 1 : 0;
        over10 += ms > 10.0 ? 1 : 0;
        over50 += ms > 50.0 ? 1 : 0;
        asleepOver50 += asleepMs > 50.0 ? 1 : 0;
        longestMs = std::max (longestMs, ms);
        longestCpuMs = std::max (longestCpuMs, cpuMs);
        longestAsleepMs = std::max (longestAsleepMs, asleepMs);
    }
};
} // namespace

int idleWindows (const Library& library, const Options& options)
{
    const int count = std::max (1, (int) options.number ("--windows", 8));
    const auto seconds = options.number ("--seconds", 5.0);
    // Idled on past the seconds until this many calls of settled windows were timed: a slow build
    // makes fewer calls in the same time, and a tally of a few says little.
    const int settledCalls = (int) options.number ("--settled-calls", 0);
    const auto settleMs = options.number ("--settle-ms", 1500.0);
    const auto raiseMs = options.number ("--raise-ms", 50.0);
    const auto roundMs = options.number ("--round-ms", 10.0);
    const auto openEveryMs = options.number ("--open-every-ms", 0.0);
    const bool settleAfterAnyOpen = options.has ("--settle-after-any-open");
    const int otherWindowMoves = (int) options.number ("--other-window-moves", 0);
    const bool audio = ! options.has ("--no-audio");
    const int serverGrabMs = (int) options.number ("--server-grab-ms", 0);
    const auto ownWindowClicks = options.get ("--own-window-clicks", "");
    // Idled on past the seconds until this many grabs came while the clicks' window was open: on
    // a busy machine it opens late, and a few grabs say little.
    const int grabsWhileOpen = (int) options.number ("--grabs-while-open", 0);
    const auto cpuBoundMs = options.number ("--cpu-bound-ms", 0.0);

    orvikhost::installXErrorPolicy();
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::cerr << "no X display\n";
        return 1;
    }

    // Overlapping windows, each a frame with the host's strip and, below it, the child window the
    // plug-in's view is opened in.
    std::vector<Window> windows ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        auto& w = windows[(size_t) i];
        w.frame = XCreateSimpleWindow (display, DefaultRootWindow (display), 24 * i, 18 * i, editorWidth,
                                       editorHeight + hostStripHeight, 0, 0, 0x303030);
        w.socket = XCreateSimpleWindow (display, w.frame, 0, hostStripHeight, editorWidth, editorHeight, 0, 0, 0);
        XSelectInput (display, w.frame, ExposureMask | StructureNotifyMask);
        XMapWindow (display, w.socket);
        if (openEveryMs <= 0.0)
            XMapWindow (display, w.frame);
    }
    XSync (display, False);
    if (options.has ("--window-manager") && openEveryMs <= 0.0)
        for (const auto& w : windows)
            if (! awaitViewable (display, w.frame))
            {
                std::cerr << "no window manager came\n";
                return 1;
            }
    // Below and right of the plug-in windows, past the window manager (override-redirect), so that
    // its moves uncover nothing of them.
    ::Window other = 0;
    if (otherWindowMoves > 0)
    {
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        attributes.background_pixel = 0x808080;
        other = XCreateWindow (display, DefaultRootWindow (display), DisplayWidth (display, DefaultScreen (display)) - 60,
                               DisplayHeight (display, DefaultScreen (display)) - 60, 40, 40, 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapWindow (display, other);
        XSync (display, False);
    }
    XWindowAttributes root {};
    XGetWindowAttributes (display, DefaultRootWindow (display), &root);
    std::cout << "window manager " << ((root.all_event_masks & SubstructureRedirectMask) != 0 ? "yes" : "no") << "\n";

    for (auto& w : windows)
    {
        w.effect = library.create();
        if (w.effect == nullptr)
        {
            std::cerr << "no instance\n";
            return 1;
        }
    }
    std::unique_ptr<HostAudio> hostAudio;
    if (audio)
        hostAudio = std::make_unique<HostAudio> (windows);
    // From the first opening on, the windows' first paints included.
    std::unique_ptr<ServerGrabber> grabber;
    if (serverGrabMs > 0)
        grabber = std::make_unique<ServerGrabber> (serverGrabMs);

    // The host's window thread: it opens every window, then idles each in turn about every 10 ms,
    // takes its own X events, and raises its next window now and then.
    Tally settled (cpuBoundMs), first (cpuBoundMs), ownOpening (cpuBoundMs);
    size_t opened = 0;
    Clock::time_point lastOpenedAt;
    auto openNext = [&]
    {
        auto& w = windows[opened++];
        if (openEveryMs > 0.0)
        {
            // The host maps its new window (the window manager puts it over the others) and opens
            // the editor in it at once, as the window thread does not wait for the map.
            XMapRaised (display, w.frame);
            XFlush (display);
        }
        const auto start = Clock::now();
        dispatch (w.effect, effEditOpen, 0, 0, (void*) w.socket);
        w.openedAt = lastOpenedAt = Clock::now();
        std::cout << "open " << millisecondsSince (start) << " ms\n";
    };
    if (openEveryMs <= 0.0)
        while (opened < windows.size())
            openNext();
    else
        openNext();
    auto nextOpen = Clock::now() + std::chrono::microseconds ((long long) (openEveryMs * 1000.0));
    // The seconds count from the last window's opening.
    auto end = Clock::now() + std::chrono::microseconds ((long long) (seconds * 1.0e6));
    // However slow the build, a run ends: the tally then says how many calls it got.
    auto latestEnd = end + std::chrono::minutes (2);
    auto nextRaise = Clock::now();
    size_t raised = 0;
    Clicker clicker (display, ownWindowClicks);
    std::vector<::Window> frames;
    for (const auto& w : windows)
        frames.push_back (w.frame);
    const auto tooFewGrabsWhileOpen = [&]
    {
        return grabber != nullptr && ! ownWindowClicks.empty()
               && (! clicker.windowShown() || grabber->grabs() - clicker.grabsBeforeTheWindowWasShown() < grabsWhileOpen);
    };
    while (opened < windows.size() || Clock::now() < end
           || ((settled.calls < settledCalls || tooFewGrabsWhileOpen()) && Clock::now() < latestEnd))
    {
        if (opened < windows.size() && Clock::now() >= nextOpen)
        {
            openNext();
            nextOpen = Clock::now() + std::chrono::microseconds ((long long) (openEveryMs * 1000.0));
            end = Clock::now() + std::chrono::microseconds ((long long) (seconds * 1.0e6));
            latestEnd = end + std::chrono::minutes (2);
        }
        if (other != 0)
        {
            for (int i = 0; i < otherWindowMoves; ++i)
                XMoveWindow (display, other, DisplayWidth (display, DefaultScreen (display)) - 60 - (i % 2),
                             DisplayHeight (display, DefaultScreen (display)) - 60);
            XSync (display, False);
        }
        for (auto& w : windows)
        {
            if (w.openedAt == Clock::time_point())
                continue;
            const auto scheduledStart = threadRunAndQueue();
            const auto start = Clock::now();
            const auto cpuStart = threadCpuMs();
            const auto waitsStart = threadWaits();
            dispatch (w.effect, effEditIdle);
            const auto cpuMs = threadCpuMs() - cpuStart;
            const auto waits = threadWaits() - waitsStart;
            const auto ms = millisecondsSince (start);
            const auto scheduled = threadRunAndQueue();
            const auto queuedMs = scheduled.queuedMs - scheduledStart.queuedMs;
            const auto asleepMs = ms - (scheduled.runMs - scheduledStart.runMs) - queuedMs;
            // The windows share one message loop: a new window's first work comes in whichever
            // window's call runs next, which with --settle-after-any-open counts as an opening's.
            const auto openedAt = settleAfterAnyOpen ? lastOpenedAt : w.openedAt;
            auto& tally = clicker.isOpening() ? ownOpening
                          : std::chrono::duration<double, std::milli> (start - openedAt).count() < settleMs ? first
                                                                                                             : settled;
            tally.add (ms, cpuMs, waits, asleepMs, queuedMs);
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
            }
        }
        // Nothing is raised over the window while the clicks go into it.
        if (raiseMs > 0.0 && Clock::now() >= nextRaise && (! clicker.started() || clicker.done()))
        {
            XRaiseWindow (display, windows[raised++ % opened].frame);
            XFlush (display);
            nextRaise = Clock::now() + std::chrono::microseconds ((long long) (raiseMs * 1000.0));
        }
        if (opened == windows.size())
            clicker.play (frames, windows.back().socket,
                          lastOpenedAt + std::chrono::microseconds ((long long) (settleMs * 1000.0)), grabber.get());
        std::this_thread::sleep_for (std::chrono::microseconds ((long long) (roundMs * 1000.0)));
    }

    const int grabs = grabber != nullptr ? grabber->grabs() : 0;
    grabber.reset();
    const auto ownWindows = (int) windowsTransientFor (display, frames).size();
    for (auto& w : windows)
        dispatch (w.effect, effEditClose);
    hostAudio.reset();
    for (auto& w : windows)
        close (w.effect);
    for (auto& w : windows)
        XDestroyWindow (display, w.frame);
    if (other != 0)
        XDestroyWindow (display, other);
    XCloseDisplay (display);

    std::cout << "idle calls " << settled.calls << ", over 2 ms " << settled.over2 << ", over 10 ms " << settled.over10
              << ", over 50 ms " << settled.over50 << ", longest " << settled.longestMs << " ms, longest on the thread's own CPU "
              << settled.longestCpuMs << " ms, waits " << settled.waits << "\n";
    // The windows' first calls included.
    std::cout << "idle calls asleep over 50 ms " << settled.asleepOver50 + first.asleepOver50 << ", longest asleep "
              << std::max (settled.longestAsleepMs, first.longestAsleepMs) << " ms\n";
    std::cout << "idle calls less their waits for a core: over 50 ms " << settled.unqueuedOver50
              << ", the first calls' longest " << first.longestUnqueuedMs << " ms\n";
    std::cout << "first " << settleMs << " ms of each window: idle calls " << first.calls << ", longest "
              << first.longestMs << " ms, longest on the thread's own CPU " << first.longestCpuMs << " ms\n";
    if (cpuBoundMs > 0.0)
        std::cout << "idle calls over " << cpuBoundMs << " ms of the thread's own CPU: settled " << settled.overCpuBound
                  << ", first " << first.overCpuBound << "\n";
    if (serverGrabMs > 0)
        std::cout << "server grabs " << grabs << "\n";
    if (! ownWindowClicks.empty())
    {
        std::cout << "clicks made " << (clicker.done() ? "all" : "not all") << ", windows of the plug-in's own over the host's "
                  << ownWindows << ", server grabs while they were open " << (grabs - clicker.grabsBeforeTheWindowWasShown())
                  << "\n";
        std::cout << "the clicks and the opening of the window: idle calls " << ownOpening.calls << ", longest "
                  << ownOpening.longestMs << " ms, longest on the thread's own CPU " << ownOpening.longestCpuMs
                  << " ms, longest asleep " << ownOpening.longestAsleepMs << " ms\n";
    }
    return 0;
}
} // namespace barehost
