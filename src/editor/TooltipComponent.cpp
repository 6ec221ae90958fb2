#include "TooltipComponent.h"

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
    // A touch or a pen has no hover: there is nothing to follow.
    if (isMouse (juce::Desktop::getInstance().getMainMouseSource()))
        startTimer (pollIntervalMs);
}

TooltipComponent::~TooltipComponent()
{
    stopTimer();
}

void TooltipComponent::timerCallback()
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = isMouse (source) ? source.getComponentUnderMouse() : nullptr;
    setText (under != nullptr ? getTipAt (under, source.getScreenPosition()) : juce::String(), juce::dontSendNotification);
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
    setText ({}, juce::dontSendNotification);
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
