#include "hovPowerMateUSB.h"

#include <array>

namespace
{
constexpr int kConnectedPassMs = 200;
constexpr int kDisconnectedPassMs = 2000;

std::mutex makerMutex;
hovPowerMateUSB::BackendMaker installedMaker;        // guarded by makerMutex
std::function<void()> destructionObserver;           // guarded by makerMutex
} // namespace

hovPowerMateUSB::hovPowerMateUSB (ThreadStart start) : hovPowerMateUSB (makeBackend(), start)
{
}

hovPowerMateUSB::hovPowerMateUSB (std::unique_ptr<platform::HidBackend> hidBackend, ThreadStart start)
    : juce::Thread ("PowermateUSB"), backend (std::move (hidBackend))
{
    if (start == ThreadStart::running)
        startThread();
}

hovPowerMateUSB::~hovPowerMateUSB()
{
    std::function<void()> observer;
    {
        const std::lock_guard<std::mutex> lock (makerMutex);
        observer = destructionObserver;
    }
    if (observer)
        observer();

    // The loop only waits or reads with a 5 ms time-out, and a notify ends the wait at once:
    // joining cannot hang, and the thread is never killed while it may hold the mutex.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
    close();
}

void hovPowerMateUSB::installBackendMaker (BackendMaker maker)
{
    const std::lock_guard<std::mutex> lock (makerMutex);
    installedMaker = std::move (maker);
}

void hovPowerMateUSB::setDestructionObserver (std::function<void()> observer)
{
    const std::lock_guard<std::mutex> lock (makerMutex);
    destructionObserver = std::move (observer);
}

std::unique_ptr<platform::HidBackend> hovPowerMateUSB::makeBackend()
{
    BackendMaker maker;
    {
        const std::lock_guard<std::mutex> lock (makerMutex);
        maker = installedMaker;
    }
    return maker ? maker() : platform::makeHidapiBackend();
}

void hovPowerMateUSB::run()
{
    while (! threadShouldExit())
    {
        wait (isConnected() ? kConnectedPassMs : kDisconnectedPassMs);
        if (threadShouldExit())
            break;
        pollReports();
    }
}

void hovPowerMateUSB::pollReports()
{
    const std::lock_guard<std::mutex> lock (readMutex);
    if (device == nullptr || ! connected)
    {
        open();
        return;
    }

    std::array<uint8_t, kReportLength> report {};
    int read = 0;
    while ((read = device->readTimeout (report.data(), report.size(), kReadTimeoutMs)) > 0)
    {
        takeReport (report.data());
        report.fill (0);
    }
    if (read < 0)
    {
        // Unplugged or broken: the next pass tries to open it again.
        device.reset();
        connected = false;
    }
}

// Byte 0 is the button, byte 1 the rotation as a signed byte; only its sign counts.
void hovPowerMateUSB::takeReport (const uint8_t* report)
{
    if (report[0] == 1)
    {
        pressed = true;
        return;
    }
    const auto rotation = (int8_t) report[1];
    if (rotation < 0)
        knobDelta -= 0.5f;
    else if (rotation > 0)
        knobDelta += 0.5f;
}

// Called with the read mutex held (from a pass) or alone.
bool hovPowerMateUSB::open()
{
    const std::lock_guard<std::mutex> lock (openMutex);
    connected = false;
    device.reset();
    if (backend == nullptr)
        return false;
    if (! backend->init())
    {
        backend->exit();
        return false;
    }

    const auto failed = [this] {
        // Once per absence: a knob that is not there would otherwise fill the log every 2 s.
        if (! openFailureLogged)
            juce::Logger::writeToLog ("USB connection for Powermate could not be opened");
        openFailureLogged = true;
        return false;
    };

    std::string path;
    for (const auto& entry : backend->enumerate (kVendorId, kProductId))
        if (! entry.path.empty())
        {
            path = entry.path;
            break;
        }
    if (path.empty())
        return failed();

    device = backend->openPath (path);
    if (device == nullptr)
        return failed();
    (void) device->setNonBlocking (true);
    connected = true;
    openFailureLogged = false;
    juce::Logger::writeToLog ("USB connection for Powermate ready");
    return true;
}

void hovPowerMateUSB::close()
{
    const std::lock_guard<std::mutex> lock (readMutex);
    device.reset();
    connected = false;
}

bool hovPowerMateUSB::readAndReset (float& delta, bool& press)
{
    const std::lock_guard<std::mutex> lock (readMutex);
    if (! connected)
        return false;
    delta = knobDelta;
    press = pressed;
    knobDelta = 0.0f;
    pressed = false;
    return true;
}

bool hovPowerMateUSB::isConnected() const
{
    const std::lock_guard<std::mutex> lock (readMutex);
    return connected;
}
