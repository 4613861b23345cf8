#pragma once

class NodeRecord;

// A device of the active group that a calibration sets: in the group, and neither an AES/EBU
// interface nor a woofer extension. The caller holds the node-list lock.
[[nodiscard]] bool isCalibrationMember (const NodeRecord& node);
