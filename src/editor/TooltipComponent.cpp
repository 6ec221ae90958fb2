#include "TooltipComponent.h"

#include "KwXWindowTree.h"

namespace
{
bool isMouse (const juce::MouseInputSource& source)
{
    return source.getType() == juce::MouseInputSource::InputSourceType::mouse;
}
} // namespace

TooltipComponent::TooltipComponent()
{
    setName ("tooltip");
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

TooltipComponent::~TooltipComponent()
{
    stopWatching();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void TooltipComponent::watch (juce::Component& window)
{
    stopWatching();
    watched = &window;
    window.addMouseListener (&pointerWatch, true);
}

void TooltipComponent::stopWatching()
{
    if (auto* window = watched.getComponent())
        window->removeMouseListener (&pointerWatch);
    watched = nullptr;
}

void TooltipComponent::pointerSeen (const juce::MouseEvent& e)
{
    // A touch or a pen has no hover: there is nothing to follow. The event says where the
    // pointer is, and the mouse source which component it is over now (for an exit, the one it
    // went to).
    if (! isMouse (e.source))
        return;
    lastPointer = e.eventComponent != nullptr ? e.eventComponent->localPointToGlobal (e.position) : e.position;
    showTip (getTipAt (e.source.getComponentUnderMouse(), lastPointer));
}

void TooltipComponent::globalFocusChanged (juce::Component*)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    if (isMouse (source) && watched != nullptr)
        showTip (getTipAt (source.getComponentUnderMouse(), lastPointer));
}

void TooltipComponent::handleAsyncUpdate()
{
    stopTimer();
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    if (! isMouse (source))
        return;
    const auto pointer = source.getScreenPosition();
    if (KwXWindowTree::pointerPlaceIsOld())
    {
        startTimer (askAgainMs);
        return;
    }
    lastPointer = pointer;
    showTip (getTipAt (source.getComponentUnderMouse(), lastPointer));
}

void TooltipComponent::timerCallback()
{
    handleAsyncUpdate();
}

void TooltipComponent::showTip (const juce::String& tip)
{
    if (tip == getText())
        return;
    ownRepaint = true;
    setText (tip, juce::dontSendNotification);
}

void TooltipComponent::paint (juce::Graphics& g)
{
    // Painted for anything but a text of its own (the window shown, shown again, uncovered,
    // resized): the pointer may have left the control meanwhile, or rest where the window came
    // up, without an event to say so.
    if (! ownRepaint)
        triggerAsyncUpdate();
    ownRepaint = false;
    juce::Label::paint (g);
}

juce::String TooltipComponent::getTipAt (juce::Component* lastUnderMouse, juce::Point<float> pointerOnScreen)
{
    // The mouse source keeps the component it last saw until an event over this window says
    // otherwise. When the host hides the window under a resting pointer, or shows it again with
    // the pointer elsewhere, no such event comes: the pointer's live position decides.
    if (lastUnderMouse == nullptr
        || ! lastUnderMouse->getLocalBounds().toFloat().contains (lastUnderMouse->getLocalPoint (nullptr, pointerOnScreen)))
        return {};
    return getTipFor (lastUnderMouse);
}

void TooltipComponent::clearTip()
{
    showTip ({});
}

juce::String TooltipComponent::getTipFor (juce::Component* component)
{
    auto* client = dynamic_cast<juce::TooltipClient*> (component);
    if (client == nullptr)
        return {};

    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        if (component != modal && ! modal->isParentOf (component) && ! modal->canModalEventBeSentToComponent (component))
            return {};

    return client->getTooltip();
}
