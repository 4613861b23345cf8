#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class MainController;
class NodeRecord;

// The monitors a woofer unit can form a woofer system with, and the pairing of the two. Both
// sides name each other by serial text in "WooferSystemWithSerial"; "0" means none. Nothing is
// sent: the pairing lives in the active group's models.
namespace woofersystem
{
// One monitor offered as the unit's partner.
struct Candidate
{
    juce::String itemText;     // "name : serial text"
    juce::String serialText;
    juce::String partner;      // the monitor's own "WooferSystemWithSerial"
};

// The monitors of the active group, in node order, whose model code is exactly one of the main
// units of a woofer system. Each node is read under the node-list lock.
std::vector<Candidate> listCandidates (MainController& controller);

// The position of the item to show in a list that starts with "None": that of the last
// candidate naming the unit, else 0 ("None").
int shownItemIndex (const std::vector<Candidate>& candidates, const juce::String& unitSerial);

// The serial text an item stands for: what follows its last ":", leading blanks removed; empty
// without ":" ("None"). A monitor name holding ":" itself still yields the serial text.
juce::String partnerOfItemText (const juce::String& itemText);

// Pairs the unit with the member of the active group whose serial text is `chosen`: every
// member naming the unit is reset to "0" first, then the chosen monitor names the unit and the
// unit names it. An empty `chosen` only resets, and the unit keeps naming its last partner.
// Each node step holds the node-list lock; a unit without a model changes nothing.
void pair (MainController& controller, NodeRecord& unit, const juce::String& chosen);
} // namespace woofersystem
