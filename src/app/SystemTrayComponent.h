#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// The program's icon in the notification area.
class SystemTrayComponent : public juce::SystemTrayIconComponent
{
public:
    SystemTrayComponent();

    // Sets the icon's tooltip (where the desktop shows one) and keeps the text.
    void setTooltipText (const juce::String& text);
    juce::String getTooltipText() const { return tooltipText; }

private:
    juce::String tooltipText;
};
