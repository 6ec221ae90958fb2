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

juce::TextEditor* findTextEditor (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            return editor;
        if (auto* inner = findTextEditor (*child))
            return inner;
    }
    return nullptr;
}

// The framework's dialog takes the keyboard focus itself when its window is given the focus (on
// the screen that comes a moment after it is shown): it hands it on to its name field, where a
// name typed at once belongs.
class ChooserDialog : public juce::FileChooserDialogBox
{
public:
    using juce::FileChooserDialogBox::FileChooserDialogBox;
    juce::Component::SafePointer<juce::Component> focusTarget;

    void focusGained (FocusChangeType) override
    {
        if (focusTarget != nullptr && focusTarget->isShowing())
            focusTarget->grabKeyboardFocus();
    }
};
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
    auto dialog = std::make_unique<ChooserDialog> (title, juce::String(), *browser, false,
                                                   browser->findColour (juce::AlertWindow::backgroundColourId));
    auto* shownDialog = dialog.get();
    window = std::move (dialog);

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

    // A name typed at once goes into the name field, replacing the name offered.
    auto* name = getNameField();
    if (name != nullptr)
    {
        name->setSelectAllWhenFocused (true);
        shownDialog->focusTarget = name;
        // The field keeps Escape to itself, so the Cancel button's shortcut never sees it; the
        // chooser opens with the focus there, and Escape must close it as it does elsewhere.
        name->onEscapeKey = [answerLater] { answerLater (juce::File()); };
    }

    window->centreWithDefaultSize (nullptr);
    if (tieWindow)
    {
        windowTie = tieWindow (*window);
    }
    else
    {
        window->setVisible (true);
        window->toFront (true);
    }

    if (name != nullptr && name->isShowing())
        name->grabKeyboardFocus();
}

juce::TextEditor* KwOwnedChooser::getNameField() const
{
    if (browser == nullptr || ! browser->isSaveMode())
        return nullptr;
    return findTextEditor (*browser);
}

void KwOwnedChooser::answerWith (const juce::File& chosen, const std::function<void (const juce::File&)>& answer)
{
    close();
    if (answer)
        answer (chosen);
}

void KwOwnedChooser::close()
{
    windowTie.reset();
    nativeChooser.reset();
    window.reset();
    browser.reset();
    filter.reset();
}
