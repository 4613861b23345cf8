#include "RepaintRate.h"

#include <juce_gui_basics/juce_gui_basics.h>

void limitRepaintRate()
{
    // The display list is the desktop's own object, handed out read-only; its entries are
    // plain values meant to be read and changed.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    for (auto& display : displays.displays)
        if (! display.verticalFrequencyHz.has_value() || *display.verticalFrequencyHz > kMaxRepaintHz)
            display.verticalFrequencyHz = (double) kMaxRepaintHz;
}
