#include "KwOwnedAlerts.h"

juce::StringArray KwOwnedAlerts::wordingOf (const juce::MessageBoxOptions& options)
{
    juce::StringArray wording { options.getTitle(), options.getMessage() };
    for (int i = 0; i < options.getNumButtons(); ++i)
        wording.add (options.getButtonText (i));
    return wording;
}

KwOwnedAlerts::~KwOwnedAlerts()
{
    closeAll();
}

void KwOwnedAlerts::show (const juce::MessageBoxOptions& options, std::function<void (int)> answer)
{
    // The same alert or question asked again (the same menu item clicked twice, the same file
    // chosen again) is brought forward rather than stacked on the first, which keeps its answer.
    const auto asked = wordingOf (options);
    for (auto& open : windows)
        if (open.wording == asked)
        {
            if (open.window->isVisible())
                open.window->toFront (true);
            return;
        }

    auto* associated = options.getAssociatedComponent();
    auto& look = associated != nullptr ? associated->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();

    std::unique_ptr<juce::AlertWindow> window (look.createAlertWindow (
        options.getTitle(), options.getMessage(), options.getButtonText (0), options.getButtonText (1),
        options.getButtonText (2), options.getIconType(), options.getNumButtons(), associated));
    if (window == nullptr)
        return;

    // Each button answers with its result, as it would end a modal alert. The window is hidden
    // at once and goes a moment later, outside the click that is still running in its button.
    auto* shown = window.get();
    juce::WeakReference<KwOwnedAlerts> owner (this);
    for (auto* child : shown->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->onClick = [owner, shown, result = button->getCommandID(), answer]
            {
                shown->setVisible (false);
                juce::MessageManager::callAsync ([owner, shown, result, answer]
                                                 {
                                                     if (auto* alerts = owner.get())
                                                         alerts->finished (shown, result, answer);
                                                 });
            };

    Open open;
    open.window = std::move (window);
    open.wording = asked;
    if (associated != nullptr)
        open.tie = std::make_unique<KwWindowTie> (*shown, *associated);
    windows.push_back (std::move (open));

    if (auto* tie = windows.back().tie.get())
    {
        tie->show();
    }
    else
    {
        shown->setVisible (true);
        shown->toFront (true);
    }
}

void KwOwnedAlerts::finished (juce::AlertWindow* window, int result, const std::function<void (int)>& answer)
{
    const auto it = std::find_if (windows.begin(), windows.end(), [window] (const auto& w) { return w.window.get() == window; });
    if (it == windows.end())
        return;

    // Out of the list before it goes, so that an answer opening the next alert finds a tidy list.
    auto closing = std::move (*it);
    windows.erase (it);
    closing.tie.reset();
    closing.window.reset();

    if (answer)
        answer (result);
}

void KwOwnedAlerts::closeAll()
{
    auto closing = std::move (windows);
    windows.clear();
    closing.clear();
}
