#include "KwUncoveredRepaint.h"

namespace
{
class UncoverListener : public juce::ComponentListener
{
public:
    void componentVisibilityChanged (juce::Component& window) override
    {
        if (! window.isVisible())
            repaintUnder (window);
    }

    void componentBeingDeleted (juce::Component& window) override
    {
        if (window.isVisible())
            repaintUnder (window);
        window.removeComponentListener (this);
    }

private:
    static void repaintUnder (juce::Component& window)
    {
        auto* own = window.getPeer();
        if (own == nullptr || ! window.isOnDesktop())
            return;

        const auto covered = window.getScreenBounds();
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        {
            auto* peer = juce::ComponentPeer::getPeer (i);
            if (peer == own)
                continue;
            auto& below = peer->getComponent();
            const auto area = below.getLocalArea (nullptr, covered).getIntersection (below.getLocalBounds());
            if (! area.isEmpty())
                below.repaint (area);
        }
    }
};

UncoverListener& listener()
{
    static UncoverListener instance;
    return instance;
}
} // namespace

void KwUncoveredRepaint::whenClosed (juce::Component& window)
{
    window.removeComponentListener (&listener());
    window.addComponentListener (&listener());
}
