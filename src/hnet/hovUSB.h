#pragma once

#include "HNetFrame.h"
#include "platform/HidBackend.h"
#include "platform/UsbAdapterIds.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

// The PC's end of the HNet link: one USB HID device (the network adapter or the reference
// controller). Its thread only opens the device and reopens it after a loss; transfers run
// synchronously on the caller's thread under the transfer mutex.
class hovUSB : public juce::Thread
{
public:
    explicit hovUSB (std::unique_ptr<platform::HidBackend> backend = platform::makeHidapiBackend(),
                     platform::UsbAdapterIds ids = {});
    ~hovUSB() override;

    void run() override;

    bool openDevice();
    void closeDevice();
    bool isConnected() const { return connected.load(); }

    // Writes the finished request of the message and reads its reply (or runs a capture).
    void transfer (HNetMessage& message);
    void writeFrameAndRead (HNetMessage& message);
    void readReply (HNetMessage& message);

    // Measurement capture.
    bool isCaptureRequest (HNetMessage& message);
    bool readCapture (HNetMessage& message);
    void writeCaptureWav();
    double getCaptureLevels();
    void getCaptureLevels (double& peakDb, double& meanDb);
    int32_t getCaptureSampleCount() const;
    void setCaptureFile (const juce::String& path);

    int getDeviceKind() const { return deviceKind.load(); }
    int getReportSize() const { return reportSize.load(); }
    juce::String getStateText() const;

private:
    // Implementation fields are added by the transport and capture code.
    struct Impl;
    std::unique_ptr<platform::HidBackend> backend;
    platform::UsbAdapterIds ids;
    std::unique_ptr<platform::HidDevice> device;
    std::atomic<int> deviceKind { 0 };
    std::atomic<int> reportSize { 65 };
    std::atomic<bool> connected { false };

    JUCE_DECLARE_NON_COPYABLE (hovUSB)
};
