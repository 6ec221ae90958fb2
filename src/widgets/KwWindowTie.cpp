// The X11 declarations of the framework (its display and its lock) are needed here only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "KwWindowTie.h"

#include "KwXWindowTree.h"
#include "lookandfeel/KwUncoveredRepaint.h"

#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "KwWindowTie.cpp reaches JUCE 7.0.5's XWindowSystem (its instance, display, atoms and X lock). Check that release's window system and its WM_STATE atom before building with it."
#endif

namespace
{
using XWindow = ::Window;

juce::Array<KwWindowTie*>& liveTies()
{
    static juce::Array<KwWindowTie*> ties;
    return ties;
}

::Display* frameworkDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

XWindow nativeWindowOf (const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (XWindow) (juce::pointer_sized_int) peer->getNativeHandle() : 0;
}

// The host's top-level window around the plug-in's own window: the highest ancestor that a window
// manager manages (it carries WM_STATE), or, with no window manager, the ancestor just below the
// root. An ancestor gone during the walk (its window manager dropped the frame) ends it: none is
// found, and the window is tied again when the host shows its window again.
XWindow hostTopLevelOf (::Display* display, XWindow own)
{
    const auto wmState = juce::X11Symbols::getInstance()->xInternAtom (display, "WM_STATE", False);

    XWindow managed = 0;
    for (XWindow current = own; current != 0;)
    {
        unsigned long parent = 0, root = 0;
        if (! KwXWindowTree::parentOf (display, current, parent, root))
            return 0;
        if (current != own && KwXWindowTree::hasProperty (display, current, wmState))
            managed = current;
        if (parent == 0 || parent == root)
            return managed != 0 ? managed : current;
        current = parent;
    }
    return 0;
}
} // namespace

KwWindowTie::KwWindowTie (juce::Component& w, juce::Component& a) : window (&w), anchor (&a)
{
    liveTies().add (this);
}

KwWindowTie::~KwWindowTie()
{
    stopTimer();
    liveTies().removeFirstMatchingValue (this);
}

bool KwWindowTie::isAnyOpenOver (const juce::Component& component)
{
    const auto* top = component.getTopLevelComponent();
    for (auto* tie : liveTies())
        if (tie->window != nullptr && tie->anchor != nullptr && tie->anchor->getTopLevelComponent() == top)
            return true;
    return false;
}

std::function<std::shared_ptr<void> (juce::Component&)> KwWindowTie::makerFor (juce::Component& anchor)
{
    juce::Component::SafePointer<juce::Component> safeAnchor (&anchor);
    return [safeAnchor] (juce::Component& window) -> std::shared_ptr<void>
    {
        if (safeAnchor == nullptr)
        {
            window.setVisible (true);
            window.toFront (true);
            return {};
        }
        auto tie = std::make_shared<KwWindowTie> (window, *safeAnchor);
        tie->show();
        return tie;
    };
}

bool KwWindowTie::isHostShowing (const juce::Component& inside)
{
    if (! inside.isShowing())
        return false;

    auto* display = frameworkDisplay();
    const auto own = nativeWindowOf (inside);
    if (display == nullptr || own == 0)
        return false;

    // Unviewable: the host has unmapped a window the plug-in's window lies in.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes {};
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, own, &attributes) != 0
           && attributes.map_state == IsViewable;
}

juce::Point<int> KwWindowTie::openingCentre() const
{
    // Centred on the plug-in's window; a window already centred there (another alert, a chooser)
    // keeps its place and this one stands down and right of it, so that both can be read.
    const auto* top = anchor->getTopLevelComponent();
    const auto centre = top->getScreenBounds().getCentre();
    for (int k = 0;; ++k)
    {
        const auto candidate = centre + juce::Point<int> (k, k) * cascadeStep;
        bool taken = false;
        for (auto* tie : liveTies())
            if (tie != this && tie->window != nullptr && tie->anchor != nullptr && tie->window->isOnDesktop()
                && tie->anchor->getTopLevelComponent() == top
                && tie->window->getScreenBounds().getCentre().getDistanceFrom (candidate) < cascadeStep / 2)
                taken = true;
        if (! taken)
            return candidate;
    }
}

void KwWindowTie::tieToHost()
{
    auto* display = frameworkDisplay();
    const auto own = anchor != nullptr ? nativeWindowOf (*anchor) : 0;
    const auto tied = window != nullptr ? nativeWindowOf (*window) : 0;
    if (display == nullptr || own == 0 || tied == 0)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance();
    transientFor = hostTopLevelOf (display, own);
    if (transientFor == 0)
        return;

    const XWindow target = (XWindow) transientFor;
    x->xChangeProperty (display, tied, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*> (&target), 1);
    x->xFlush (display);
}

void KwWindowTie::show()
{
    if (window == nullptr || anchor == nullptr)
        return;

    // In front of the plug-in's window through the window manager's transient rule, not above
    // every window of the desktop.
    window->setAlwaysOnTop (false);
    window->setCentrePosition (openingCentre());

    // On the desktop but not yet mapped: a window manager reads the transient hint when the
    // window is first shown.
    if (! window->isOnDesktop())
    {
        if (auto* topLevel = dynamic_cast<juce::TopLevelWindow*> (window.getComponent()))
            topLevel->addToDesktop();
        else
            window->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    }
    KwUncoveredRepaint::whenClosed (*window);
    // A plug-in window that is on no screen (built without a host) has no host to follow.
    if (anchor->getPeer() == nullptr)
    {
        window->setVisible (true);
        window->toFront (true);
        return;
    }

    tieToHost();
    hiddenWithHost = ! isHostShowing (*anchor);
    if (! hiddenWithHost)
    {
        window->setVisible (true);
        window->toFront (true);
    }
    startTimer (followIntervalMs);
}

void KwWindowTie::timerCallback()
{
    if (window == nullptr || anchor == nullptr)
    {
        stopTimer();
        return;
    }

    const bool hostShowing = isHostShowing (*anchor);
    if (! hostShowing && window->isVisible())
    {
        hiddenWithHost = true;
        window->setVisible (false);
    }
    else if (hostShowing && hiddenWithHost)
    {
        hiddenWithHost = false;
        // The host may have put its window elsewhere (or another one) meanwhile.
        tieToHost();
        window->setVisible (true);
        window->toFront (true);
    }
}
