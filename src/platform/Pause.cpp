#include "Pause.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

namespace platform
{
namespace
{
std::atomic<double> scaleFactor { 1.0 };

// Leaf lock: held only to copy or replace the observer, never while it runs.
std::mutex observerLock;
std::shared_ptr<const PauseObserver> installedObserver;

std::shared_ptr<const PauseObserver> currentObserver()
{
    const std::lock_guard<std::mutex> lock (observerLock);
    return installedObserver;
}
} // namespace

void pause (int milliseconds)
{
    if (const auto observer = currentObserver())
        (*observer) (milliseconds);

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

void setPauseObserver (PauseObserver observer)
{
    auto replacement = observer ? std::make_shared<const PauseObserver> (std::move (observer)) : nullptr;
    const std::lock_guard<std::mutex> lock (observerLock);
    installedObserver = std::move (replacement);
}
} // namespace platform
