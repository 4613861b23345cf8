#pragma once

#include "sim/SimNetwork.h"

#include <vector>

namespace testsupport
{
// The listening levels a log of request frames carried, in dB, in the order they were sent.
// The network's: every master level broadcast [FF 1F n2 n1 n0], 20 log10 (n / 0x7FFFFF).
std::vector<double> masterLevelsDb (const std::vector<sim::SimLoggedRequest>& log);
// The reference controller's: the "level" of every "vol" set message at address 1, whose text
// comes in set chunks [01 70 00 text] and ends in the chunk holding a zero byte.
std::vector<double> referenceControllerLevels (const std::vector<sim::SimLoggedRequest>& log);
// The network's gain (sim::SimNetwork::masterGain) once the master level `dB` is broadcast.
double masterGainOf (double dB);
} // namespace testsupport
