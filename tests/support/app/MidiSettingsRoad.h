#pragma once

#include "FirstRoad.h"

namespace apptest
{
// From a page with the menu bar: Settings > "MIDI Settings" by mouse, MIDI enabled, the input
// `inputName` picked from its list, the mute row's number stepped up to `muteNumber` with its +
// button, Confirm.
std::vector<RoadStep> assignMidiMute (ProgramFixture& program, const juce::String& inputName, int muteNumber);
} // namespace apptest
