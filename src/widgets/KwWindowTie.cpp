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
    static auto& ties = *new juce::Array<KwWindowTie*>();
    return ties;
}

juce::XWindowSystem* frameworkWindowSystem()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr && system->getDisplay() != nullptr ? system : nullptr;
}

XWindow nativeWindowOf (const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (XWindow) (juce::pointer_sized_int) peer->getNativeHandle() : 0;
}

// The host's top-level window around the plug-in's own window: the highest ancestor that a window
// manager manages (it carries WM_STATE), or, with no window manager, the ancestor just below the
// root; 0 when an ancestor is gone during the walk (its window manager dropped the frame), and the
// window is tied again when the host shows its window again. notInTime leaves `topLevel` as it was.
KwXWindowTree::Answer hostTopLevelOf (const juce::XWindowSystem& system, XWindow own, unsigned long& topLevel)
{
    XWindow managed = 0;
    for (XWindow current = own;;)
    {
        KwXWindowTree::Parentage parentage;
        switch (KwXWindowTree::parentageOf (system.getDisplay(), current, system.getAtoms().state, parentage))
        {
            case KwXWindowTree::Answer::notInTime: return KwXWindowTree::Answer::notInTime;
            case KwXWindowTree::Answer::gone: topLevel = 0; return KwXWindowTree::Answer::gone;
            case KwXWindowTree::Answer::given: break;
        }
        if (current != own && parentage.carriesProperty)
            managed = current;
        if (parentage.parent == 0 || parentage.parent == parentage.root)
        {
            topLevel = managed != 0 ? managed : current;
            return KwXWindowTree::Answer::given;
        }
        current = parentage.parent;
    }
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

KwWindowTie::Shown KwWindowTie::isHostShowing (const juce::Component& inside)
{
    if (! inside.isShowing())
        return Shown::no;

    auto* system = frameworkWindowSystem();
    const auto own = nativeWindowOf (inside);
    if (system == nullptr || own == 0)
        return Shown::no;

    // Unviewable: the host has unmapped a window the plug-in's window lies in.
    juce::XWindowSystemUtilities::ScopedXLock lock;
    bool viewable = false;
    switch (KwXWindowTree::viewableOf (system->getDisplay(), own, viewable))
    {
        case KwXWindowTree::Answer::notInTime: return Shown::notKnown;
        case KwXWindowTree::Answer::gone: return Shown::no;
        case KwXWindowTree::Answer::given: break;
    }
    return viewable ? Shown::yes : Shown::no;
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

bool KwWindowTie::tieToHost()
{
    auto* system = frameworkWindowSystem();
    const auto own = anchor != nullptr ? nativeWindowOf (*anchor) : 0;
    const auto tiedWindow = window != nullptr ? nativeWindowOf (*window) : 0;
    if (system == nullptr || own == 0 || tiedWindow == 0)
        return true;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (hostTopLevelOf (*system, own, transientFor) == KwXWindowTree::Answer::notInTime)
        return false;
    if (transientFor == 0)
        return true;

    const XWindow target = (XWindow) transientFor;
    auto* x = juce::X11Symbols::getInstance();
    x->xChangeProperty (system->getDisplay(), tiedWindow, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*> (&target), 1);
    x->xFlush (system->getDisplay());
    return true;
}

void KwWindowTie::showTied()
{
    hiddenWithHost = false;
    window->setVisible (true);
    window->toFront (true);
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

    // Shown only once tied, so that the window manager reads the hint when it first maps it. The
    // window was opened from the plug-in's window: the host shows it unless it says otherwise.
    tied = tieToHost();
    hiddenWithHost = isHostShowing (*anchor) == Shown::no;
    if (tied && ! hiddenWithHost)
        showTied();
    startTimer (followIntervalMs);
}

void KwWindowTie::timerCallback()
{
    if (window == nullptr || anchor == nullptr)
    {
        stopTimer();
        return;
    }

    // Not answered in time: what the tie knew stands until the next look.
    const auto shown = isHostShowing (*anchor);
    if (shown == Shown::no && window->isVisible())
    {
        hiddenWithHost = true;
        window->setVisible (false);
    }
    else if (shown == Shown::yes && (hiddenWithHost || ! tied))
    {
        // The host may have put its window elsewhere (or another one) meanwhile.
        tied = tieToHost();
        if (tied)
            showTied();
    }
}
