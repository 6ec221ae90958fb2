#include "KwOwnedChooser.h"

namespace
{
juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* inner = findButton (*child, text))
            return inner;
    }
    return nullptr;
}
} // namespace

KwOwnedChooser::~KwOwnedChooser()
{
    close();
}

void KwOwnedChooser::launch (const juce::String& title, const juce::File& start, const juce::String& filters, int flags,
                             std::function<void (const juce::File&)> answer)
{
    close();
    juce::WeakReference<KwOwnedChooser> owner (this);

    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        // The system's dialog runs as a process of its own and keeps nothing modal here.
        nativeChooser = std::make_unique<juce::FileChooser> (title, start, filters, true, false, nullptr);
        nativeChooser->launchAsync (flags, [owner, answer] (const juce::FileChooser& chooser)
                                    {
                                        if (auto* self = owner.get())
                                            self->answerWith (chooser.getResult(), answer);
                                    });
        return;
    }

    const bool selectsFiles = (flags & juce::FileBrowserComponent::canSelectFiles) != 0;
    const bool selectsFolders = (flags & juce::FileBrowserComponent::canSelectDirectories) != 0;
    filter = std::make_unique<juce::WildcardFileFilter> (selectsFiles ? filters : juce::String(),
                                                         selectsFolders ? "*" : juce::String(), juce::String());
    browser = std::make_unique<juce::FileBrowserComponent> (flags, start, filter.get(), nullptr);
    window = std::make_unique<juce::FileChooserDialogBox> (title, juce::String(), *browser, false,
                                                           browser->findColour (juce::AlertWindow::backgroundColourId));

    // The dialog's buttons would end a modal state there is none of: they answer here instead,
    // after the click that is still running in them.
    const auto answerLater = [owner, answer] (juce::File chosen)
    {
        if (auto* self = owner.get())
            if (self->window != nullptr)
                self->window->setVisible (false);
        juce::MessageManager::callAsync ([owner, answer, chosen]
                                         {
                                             if (auto* self = owner.get())
                                                 self->answerWith (chosen, answer);
                                         });
    };
    auto* shownBrowser = browser.get();
    if (auto* ok = findButton (*window, browser->getActionVerb()))
        ok->onClick = [answerLater, shownBrowser] { answerLater (shownBrowser->getSelectedFile (0)); };
    if (auto* cancel = findButton (*window, TRANS ("Cancel")))
        cancel->onClick = [answerLater] { answerLater (juce::File()); };

    window->centreWithDefaultSize (nullptr);
    window->setAlwaysOnTop (true);
    window->setVisible (true);
    window->toFront (true);
}

void KwOwnedChooser::answerWith (const juce::File& chosen, const std::function<void (const juce::File&)>& answer)
{
    close();
    if (answer)
        answer (chosen);
}

void KwOwnedChooser::close()
{
    nativeChooser.reset();
    window.reset();
    browser.reset();
    filter.reset();
}
