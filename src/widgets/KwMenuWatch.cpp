#include "KwMenuWatch.h"

#include "KwWindowTie.h"

namespace
{
juce::Array<KwMenuWatch*>& liveWatches()
{
    static auto& watches = *new juce::Array<KwMenuWatch*>();
    return watches;
}

bool isAnyMenuOpen()
{
    auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
    return modal != nullptr && modal->getNumModalComponents() > 0;
}
} // namespace

KwMenuWatch::KwMenuWatch (juce::Component& w) : window (w)
{
    liveWatches().add (this);
}

KwMenuWatch::~KwMenuWatch()
{
    stopTimer();
    liveWatches().removeFirstMatchingValue (this);
}

void KwMenuWatch::menuOpenedFrom (const juce::Component& component)
{
    const auto* top = component.getTopLevelComponent();
    for (auto* watch : liveWatches())
        if (watch->window.getTopLevelComponent() == top && isAnyMenuOpen())
            watch->startTimer (KwWindowTie::followIntervalMs);
}

void KwMenuWatch::timerCallback()
{
    if (! isAnyMenuOpen())
    {
        stopTimer();
        return;
    }
    // A window on no screen (built without a host) has no host to follow; one the X server said
    // nothing of in time is looked at again.
    if (window.getPeer() == nullptr || KwWindowTie::isHostShowing (window) != KwWindowTie::Shown::no)
        return;

    stopTimer();
    // One menu (with its sub-menus) is open at a time: a click anywhere else closes it first.
    juce::PopupMenu::dismissAllActiveMenus();
}
