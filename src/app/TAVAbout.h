#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The About box: the program, its version and the maker. Until its content is built it is an
// empty content.
class TAVAbout : public juce::Component
{
public:
    TAVAbout();
};
