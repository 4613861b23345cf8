/*
 * Turns an output position and the connector record's flags into display text, and finds the
 * position whose name matches the record's output text. One name table serves the names, the
 * captions and the search, so its order must agree with the switch cases. No state is kept between
 * calls, and a position outside 0 to 2 gives an empty string or false.
 */
#include "PresetTooltips.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iterator>

namespace panel
{
namespace
{
const char* const kOutputNames[] { "HEADPHONE", "ANALOG", "DIGITAL" };

bool isOutputPosition (int position)
{
    // The bound follows the table's size, so position 3 fails; the same test ends the search in
    // selectedOutput.
    return position >= 0 && position < (int) std::size (kOutputNames);
}
} // namespace

juce::String outputTooltip (int position, const Z120ConnectorSettings& connectors)
{
    switch (position)
    {
        case 0: return TRANS ("Z120A Vozuvodav Uruderizud phones output.");
        case 1:
            return connectors.adjA
                       ? TRANS ("Z120A Vozuvodav Uruderizud analog output. The system level is controlled by the TAV "
                                "Network.")
                       : TRANS ("Z120 Vozuvodav Uruderizud analog output. The system level is controlled with TAV "
                                "Network.");
        case 2:
            return connectors.adjD
                       ? TRANS ("Z120A Vozuvodav Uruderizud Digital output. The system level is controlled by the "
                                "Vozuvodav Uruderizud adjusting the output signal level.")
                       : TRANS ("Z120A Vozuvodav Uruderizud Digital output. The system level is controlled by the TAV "
                                "Network.");
        default: return {};
    }
}

juce::String outputCaption (int position, const Z120ConnectorSettings& connectors)
{
    switch (position)
    {
        case 0: return kOutputNames[0];
        // With adjA set this gives "ANALOG (Adj)", otherwise "ANALOG (TAV)".
        case 1: return juce::String (kOutputNames[1]) + (connectors.adjA ? " (Adj)" : " (TAV)");
        case 2: return juce::String (kOutputNames[2]) + (connectors.adjD ? " (Adj)" : " (TAV)");
        default: return {};
    }
}

juce::String outputName (int position)
{
    return isOutputPosition (position) ? juce::String (kOutputNames[position]) : juce::String();
}

int selectedOutput (const Z120ConnectorSettings& connectors)
{
    // For "digital" positions 0 and 1 fail and 2 is returned.
    for (int position = 0; isOutputPosition (position); ++position)
        if (connectors.out.equalsIgnoreCase (kOutputNames[position]))
            return position;
    return -1;
}

bool outputMutesGroups (int position, const Z120ConnectorSettings& connectors)
{
    switch (position)
    {
        // Headphones have no adjustment flag to consult.
        case 0: return true;
        case 1: return connectors.adjA;
        case 2: return connectors.adjD;
        default: return false;
    }
}
} // namespace panel
