#pragma once

#include <functional>

// Told after each node step of a long walk over the devices: the steps done and the walk's
// steps in all. False stops the walk at once, which then answers false.
using WalkProgress = std::function<bool (int done, int total)>;
