#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A file or folder chooser that belongs to whoever opened it and closes with it. The system's
// own dialog is used where there is one. Without it the framework would show its own dialog as a
// modal window, and a host does not get the plug-in window closed while a modal component is
// open (see KwOwnedAlerts): the framework's dialog box is shown here instead, not modal, and
// shown by `tieWindow` as a window of the plug-in's window when the owner gives one. Message
// thread only.
class KwOwnedChooser
{
public:
    KwOwnedChooser() = default;
    ~KwOwnedChooser();

    // Opens the chooser (closing one already open) with the framework's chooser flags. `answer`
    // receives the chosen file, or an empty file when the user cancels; never after close().
    void launch (const juce::String& title, const juce::File& start, const juce::String& filters, int flags,
                 std::function<void (const juce::File&)> answer);

    // Takes the chooser down at once without an answer.
    void close();

    // Shows the framework's dialog box as a window of the plug-in's window (in front of it, hidden
    // with it); what it returns is kept until the dialog closes. Without it the dialog is shown
    // as an ordinary window.
    std::function<std::shared_ptr<void> (juce::Component& window)> tieWindow;

    bool isOpen() const noexcept { return nativeChooser != nullptr || window != nullptr; }
    // The dialog box shown where the system has no chooser of its own, and its name field when it
    // saves (null otherwise).
    juce::FileChooserDialogBox* getWindow() const noexcept { return window.get(); }
    juce::TextEditor* getNameField() const;

private:
    void answerWith (const juce::File& chosen, const std::function<void (const juce::File&)>& answer);

    std::unique_ptr<juce::FileChooser> nativeChooser;
    std::unique_ptr<juce::WildcardFileFilter> filter;
    std::unique_ptr<juce::FileBrowserComponent> browser;
    std::unique_ptr<juce::FileChooserDialogBox> window;
    std::shared_ptr<void> windowTie;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KwOwnedChooser)
    JUCE_DECLARE_NON_COPYABLE (KwOwnedChooser)
};
