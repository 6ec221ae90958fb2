#include "KwUncoveredRepaint.h"

#include <map>

namespace
{
// Repaints `covered` (screen pixels) in every window of the desktop but `own`.
void repaintUnder (juce::Rectangle<int> covered, const juce::ComponentPeer* own)
{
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

void repaintUnder (juce::Component& window)
{
    if (auto* own = window.getPeer(); own != nullptr && window.isOnDesktop())
        repaintUnder (window.getScreenBounds(), own);
}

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
};

UncoverListener& listener()
{
    static UncoverListener instance;
    return instance;
}

// The framework's fading copy of a dropped picture may also slide back to where the drag began:
// each place it leaves is uncovered too.
class MovingCopyListener : public UncoverListener
{
public:
    void follow (juce::Component& copy)
    {
        copy.removeComponentListener (this);
        copy.addComponentListener (this);
        places[&copy] = copy.getScreenBounds();
    }

    void componentMovedOrResized (juce::Component& copy, bool, bool) override
    {
        auto& place = places[&copy];
        if (copy.isVisible() && ! place.isEmpty())
            repaintUnder (place, copy.getPeer());
        place = copy.getScreenBounds();
    }

    void componentBeingDeleted (juce::Component& copy) override
    {
        places.erase (&copy);
        UncoverListener::componentBeingDeleted (copy);
    }

private:
    std::map<juce::Component*, juce::Rectangle<int>> places;
};

MovingCopyListener& copyListener()
{
    static MovingCopyListener instance;
    return instance;
}

// A drag's picture is hidden at the drop; the framework then fades it out through a copy that it
// puts on the desktop in its place just before hiding the picture for good.
class DragPictureListener : public UncoverListener
{
public:
    void componentVisibilityChanged (juce::Component& picture) override
    {
        UncoverListener::componentVisibilityChanged (picture);
        if (picture.isVisible())
            return;
        auto& desktop = juce::Desktop::getInstance();
        if (const int count = desktop.getNumComponents(); count > 0)
            if (auto* copy = desktop.getComponent (count - 1);
                copy != &picture && copy->getScreenBounds() == picture.getScreenBounds())
                copyListener().follow (*copy);
    }
};

DragPictureListener& pictureListener()
{
    static DragPictureListener instance;
    return instance;
}
} // namespace

void KwUncoveredRepaint::whenClosed (juce::Component& window)
{
    window.removeComponentListener (&listener());
    window.addComponentListener (&listener());
}

void KwUncoveredRepaint::dragWithoutTrace (const std::function<void()>& startDrag)
{
    auto& desktop = juce::Desktop::getInstance();
    const int before = desktop.getNumComponents();
    startDrag();
    if (desktop.getNumComponents() > before)
        if (auto* picture = desktop.getComponent (desktop.getNumComponents() - 1))
            picture->addComponentListener (&pictureListener());
}
