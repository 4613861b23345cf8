#include "Pause.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace platform
{
namespace
{
std::atomic<double> scaleFactor { 1.0 };
}

void pause (int milliseconds)
{
    const double scaled = milliseconds * scaleFactor.load();
    if (! (scaled > 0.0))
        return;
    std::this_thread::sleep_for (std::chrono::microseconds ((long long) std::llround (scaled * 1000.0)));
}

void setPauseScale (double scale)
{
    scaleFactor.store (std::isfinite (scale) && scale > 0.0 ? scale : 0.0);
}

double pauseScale()
{
    return scaleFactor.load();
}
} // namespace platform
