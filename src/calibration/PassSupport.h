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

// The pass's own steps: silence around a take, the countdown before it, the retry pause.
constexpr float kSilenceDb = -130.0f;
constexpr int kCountdownSeconds = 5;
constexpr int kCountdownStepMs = 1000;
constexpr int kCountdownMessageSeconds = 2;
constexpr int kBetweenAttemptsMs = 500;
constexpr int kFlatRoomResponse = 0;
constexpr const char* kLayoutState = "layout";
constexpr const char* kFlashingState = "layout_flashing";
constexpr const char* kCalibratingMessage = "Calibrating, please wait...";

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
