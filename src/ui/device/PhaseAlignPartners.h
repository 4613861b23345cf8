#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class MainController;
class NodeRecord;

// The monitors a subwoofer can be phase-aligned with, and the pairing of the two. A pair names
// each other by serial text in "PhaseCalibratedWith"; "0" means none. Nothing is sent.
namespace phasealign
{
// One monitor offered as partner: "name : serial text".
struct Candidate
{
    juce::String itemText;
    juce::String serialText;
    juce::String partner;   // the monitor's own "PhaseCalibratedWith"
};

// The monitors of the active group, in node order, of the classes that can be aligned with a
// subwoofer. Each node is read under the node-list lock.
std::vector<Candidate> listCandidates (MainController& controller);

// The item to show for the subwoofer: the last candidate naming it, else the one it names,
// else none (-1).
int preferredIndex (const std::vector<Candidate>& candidates, const juce::String& subwooferSerial,
                    const juce::String& subwooferPartner);

// The serial text at the end of an item text: what follows its last ":", trimmed; empty
// without ":". A monitor name holding ":" itself still yields the serial text.
juce::String partnerOfItemText (const juce::String& itemText);

// Pairs the subwoofer with the in-group member whose serial text is `partner`: every member
// naming the subwoofer is reset to "0" first. Each node step holds the node-list lock; a
// subwoofer without a model changes nothing.
void assignPartner (MainController& controller, NodeRecord& subwoofer, const juce::String& partner);
} // namespace phasealign
