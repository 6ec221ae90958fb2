// The X11 declarations of the framework (its display, its atoms and its lock) are needed here only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "KwWindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_MAJOR_VERSION != 7 || JUCE_MINOR_VERSION != 0 || JUCE_BUILDNUMBER != 5
 #error "KwWindowManagerAtoms.cpp renews JUCE 7.0.5's XWindowSystem atoms in place. Check which atoms that release looks up only if they exist, and how it keeps them, before building with it."
#endif

void KwWindowManagerAtoms::nameForFramework()
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    // What the framework asks for only if it exists and then uses without a check.
    static constexpr const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                             "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                             "_NET_WM_STATE_HIDDEN" };
    const auto& kept = system->getAtoms();
    if (kept.protocols != None && kept.state != None && kept.windowType != None && kept.windowState != None
        && kept.windowStateHidden != None && kept.changeState != None)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    for (const auto* name : names)
        juce::X11Symbols::getInstance()->xInternAtom (display, name, False);
    // The framework's own object, not a const one: only its accessor is.
    const_cast<juce::XWindowSystemUtilities::Atoms&> (kept) = juce::XWindowSystemUtilities::Atoms (display);
}
