#pragma once

#include "platform/ProgressReporter.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

class MainController;
class NodeRecord;

namespace calibration
{
// What the measurement and woofer-extension passes share: their stop handling and the node
// steps both take.
namespace passes
{
using NodeList = std::vector<std::shared_ptr<NodeRecord>>;

// Call under the node-list lock.
bool isGroupMember (const NodeRecord& node);

// Puts the active group's members back into the layout state, one node-list lock at a time.
void returnMembersToLayout (MainController& controller, const NodeList& nodes);

// True once a stop was asked for through the reporter (and marks `stopped`) or earlier.
bool stopRequested (platform::ProgressReporter& reporter, std::atomic<bool>& stopped);

// A wait that a stop request ends; false (and `stopped` set) when one came.
bool waitUnlessStopped (platform::ProgressReporter& reporter, std::atomic<bool>& stopped, int milliseconds);

void showOnReferenceController (MainController& controller, const juce::String& text, int seconds);
} // namespace passes
} // namespace calibration
