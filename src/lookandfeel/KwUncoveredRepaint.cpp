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

// While a drag's picture, or the copy that fades it out, lies on the desktop above the pointer,
// the framework's pointer names no component of the window below (the picture's own window is
// the one under it), and once they are gone no event says otherwise while the pointer rests: the
// control there showed no hover and the status line no tip until the pointer moved. A move where
// the pointer rests, once nothing of the drag is left above it, finds that control again.
void hoverWhatThePointerRestsOn()
{
    auto& desktop = juce::Desktop::getInstance();
    const auto source = desktop.getMainMouseSource();
    if (! source.isMouse() || source.isDragging() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;
    const auto raw = source.getRawScreenPosition();
    auto* under = desktop.findComponentAt ((raw / desktop.getGlobalScaleFactor()).roundToInt());
    if (auto* peer = under != nullptr ? under->getPeer() : nullptr)
        peer->handleMouseEvent (source.getType(), peer->globalToLocal (raw), juce::ModifierKeys::currentModifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
}

// After the picture or its copy has left the desktop (it is still there while it is deleted).
void hoverOnceGone()
{
    juce::MessageManager::callAsync (hoverWhatThePointerRestsOn);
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
    static auto& instance = *new UncoverListener();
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
        hoverOnceGone();
    }

private:
    std::map<juce::Component*, juce::Rectangle<int>> places;
};

MovingCopyListener& copyListener()
{
    static auto& instance = *new MovingCopyListener();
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

    void componentBeingDeleted (juce::Component& picture) override
    {
        UncoverListener::componentBeingDeleted (picture);
        hoverOnceGone();
    }
};

DragPictureListener& pictureListener()
{
    static auto& instance = *new DragPictureListener();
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
