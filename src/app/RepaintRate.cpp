#include "RepaintRate.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The display list is the desktop's own object, handed out read-only; its entries are plain
// values meant to be read and changed.
juce::Array<juce::Displays::Display>& displayList()
{
    return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays;
}
} // namespace

void limitRepaintRate()
{
    for (auto& display : displayList())
        if (! display.verticalFrequencyHz.has_value() || *display.verticalFrequencyHz > kMaxRepaintHz)
            display.verticalFrequencyHz = (double) kMaxRepaintHz;
}

ScopedRepaintRate::ScopedRepaintRate (int hz)
{
    for (auto& display : displayList())
    {
        previousRates.push_back (display.verticalFrequencyHz);
        display.verticalFrequencyHz = (double) juce::jmax (1, hz);
    }
}

ScopedRepaintRate::~ScopedRepaintRate()
{
    // The list may have changed meanwhile: only the displays still there get their rate back.
    auto& displays = displayList();
    for (int i = 0; i < displays.size() && (size_t) i < previousRates.size(); ++i)
        displays.getReference (i).verticalFrequencyHz = previousRates[(size_t) i];
}
