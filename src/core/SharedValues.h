#pragma once

#include <cstdint>

// Values the controller's and the setup model's files agree on.
namespace corevalues
{
// The level that silences a node, and the lowest the volume goes.
constexpr float kSilenceDb = -130.0f;
constexpr float kLowestVolumeDb = -100.0f;
// The source a level change from the reference controller is recorded under.
constexpr const char* kControllerSource = "controller";
constexpr const char* kLayoutState = "layout";
// The pause after a power frame before the next frame goes out.
constexpr int kPowerFramePauseMs = 20;
constexpr int kRecentFileCount = 10;
// Each ring of the layout holds six cells more than the one inside it.
constexpr int64_t kCellsPerRingStep = 6;
// Delays closer than this count as one when a result is mirrored to the partner.
constexpr float kMirrorThresholdMs = 0.2f;
} // namespace corevalues
