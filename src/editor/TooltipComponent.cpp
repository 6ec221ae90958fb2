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
    setText (getTipFor (under), juce::dontSendNotification);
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
