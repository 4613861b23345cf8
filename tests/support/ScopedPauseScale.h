#pragma once

#include "platform/Pause.h"

namespace testsupport
{
// Sets the pause scale for as long as the object lives and puts the previous one back after.
// Pauses off (0) is what most tests want, so that neither the transport's open-retry wait nor a
// model's pause between frames holds them up.
class ScopedPauseScale
{
public:
    explicit ScopedPauseScale (double scale = 0.0) : previous (platform::pauseScale()) { platform::setPauseScale (scale); }
    ~ScopedPauseScale() { platform::setPauseScale (previous); }

    ScopedPauseScale (const ScopedPauseScale&) = delete;
    ScopedPauseScale& operator= (const ScopedPauseScale&) = delete;

private:
    const double previous;
};
} // namespace testsupport
