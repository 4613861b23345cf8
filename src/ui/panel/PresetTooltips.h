#pragma once

#include "adapter/Z120Records.h"

#include <juce_core/juce_core.h>

namespace panel
{
// The reference controller's output buttons, position 0 HEADPHONE, 1 ANALOG, 2 DIGITAL: the
// tooltip and the caption by the connector record's adjustment flags.
juce::String outputTooltip (int position, const Z120ConnectorSettings& connectors);
juce::String outputCaption (int position, const Z120ConnectorSettings& connectors);
// The record's output text of the output button at the position.
juce::String outputName (int position);
// The output the record selects (ignoring case): 0 .. 2, or -1 for any other text.
int selectedOutput (const Z120ConnectorSettings& connectors);
// The selected output level is controlled on the reference controller: headphones, or an
// output whose adjustment flag is set.
bool outputMutesGroups (int position, const Z120ConnectorSettings& connectors);
} // namespace panel
