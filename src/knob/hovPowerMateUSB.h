#pragma once

#include "platform/HidBackend.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>

// The USB knob reader: a thread of its own that keeps the knob open, collects its turns and
// presses (the level change not yet taken, a press), which the controller thread takes away
// every 100 ms.
//
// The read mutex guards the device and the state; inside it only the open mutex, the HID
// library's own lock and the log are taken.
class hovPowerMateUSB : public juce::Thread
{
public:
    static constexpr int kReportLength = 7;          // bytes per HID report
    static constexpr uint16_t kVendorId = 0x077D;
    static constexpr uint16_t kProductId = 0x0410;
    static constexpr int kReadTimeoutMs = 5;

    using BackendMaker = std::function<std::unique_ptr<platform::HidBackend>()>;

    enum class ThreadStart { running, leaveStopped };

    // Names the thread "PowermateUSB" and, unless told otherwise, starts it. The HID backend
    // comes from the installed maker (hidapi unless one is installed).
    explicit hovPowerMateUSB (ThreadStart start = ThreadStart::running);
    hovPowerMateUSB (std::unique_ptr<platform::HidBackend> backend, ThreadStart start);
    // Asks the thread to stop, ends its wait and joins it (within one 5 ms read), then closes.
    ~hovPowerMateUSB() override;

    // Where the readers made from now on get their HID backend; null brings hidapi back.
    static void installBackendMaker (BackendMaker maker);
    // Called at the start of every reader's destructor; tests use it to look at the locks then.
    static void setDestructionObserver (std::function<void()> observer);

    void run() override;

    // One pass: opens the knob when it is not open, else reads every waiting report.
    void pollReports();
    // Looks the knob up and opens it; true when connected.
    bool open();
    void close();

    // When connected: copies the accumulated level change (dB) and the press flag out, clears
    // both and returns true. Not connected: false, the arguments are left alone.
    bool readAndReset (float& delta, bool& pressed);

    bool isConnected() const;
    int reportLength() const { return kReportLength; }

private:
    void takeReport (const uint8_t* report);
    static std::unique_ptr<platform::HidBackend> makeBackend();

    std::unique_ptr<platform::HidBackend> backend;
    mutable std::mutex readMutex;   // the device, connected, delta, pressed
    std::mutex openMutex;           // held while the knob is looked up and opened
    std::unique_ptr<platform::HidDevice> device;
    bool connected = false;
    float knobDelta = 0.0f;         // dB
    bool pressed = false;
    bool openFailureLogged = false; // the failure line is written once per absence

    JUCE_DECLARE_NON_COPYABLE (hovPowerMateUSB)
};
