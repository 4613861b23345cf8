/*
 * Sets a button's texts, translated at the call: a later language change needs another call.
 */
#include "ButtonStyle.h"

namespace uicommon
{
void styleTextButton (juce::TextButton& button, const char* text, const char* tooltip)
{
    button.setButtonText (TRANS (text));
    if (tooltip != nullptr)
        button.setTooltip (TRANS (tooltip));
}
} // namespace uicommon
