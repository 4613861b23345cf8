#pragma once

#include <juce_core/juce_core.h>

namespace cloud
{
// How loading a headphone correction into the reference controller ended, with the box that
// tells the user (shown by a caller that is not silent; an empty text shows no box).
struct HeadphoneEqLoad
{
    enum class Outcome
    {
        missing,     // no correction file, none downloaded
        loaded,      // the active group now names the serial
        otherName    // the file was loaded but the group names another serial
    };

    Outcome outcome = Outcome::missing;
    bool warning = true;   // a warning box, else an information box
    juce::String title;
    juce::String text;     // translated, then " [" + serial + "]"
};
} // namespace cloud
