#pragma once

#include <juce_core/juce_core.h>

class NodeRecord;

namespace firmware
{
// Whether the firmware update window lists the node: a model in the active group, online, and
// a firmware state of 0 (the same build may be flashed again) or 1 (update available). Asks the
// node's state, which creates its updaters.
bool isListedForUpdate (NodeRecord& node);

// The image the node would be given: its first-generation updater's, else its second-generation
// updater's; "Not available" when none is found.
juce::String availableImageName (NodeRecord& node);

// The part of an image name a row shows: from the first "sw", cut before the first "_bin";
// empty for a name without "sw".
juce::String shownImageName (const juce::String& imageName);
} // namespace firmware
