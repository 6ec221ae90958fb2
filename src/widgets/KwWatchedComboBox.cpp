/*
 * Shows the menu first, then starts KwMenuWatch, which needs a menu already open.
 */
#include "KwWatchedComboBox.h"

#include "KwMenuWatch.h"

void KwWatchedComboBox::showPopup()
{
    juce::ComboBox::showPopup();
    KwMenuWatch::menuOpenedFrom (*this);
}
