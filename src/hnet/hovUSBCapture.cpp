// Measurement capture of the USB transport: recognising a measurement request here; reading
// the sample stream, the WAV file and the level follow with the capture itself.
#include "hovUSB.h"

void hovUSB::setCaptureDefaults()
{
    capture.writeIndex.store (CaptureState::kStartIndex);
    capture.reportCounter = 0;
    capture.dataReportCounter = 0;
}

bool hovUSB::isCaptureRequest (HNetMessage& message)
{
    message.rx->clear();
    capture.reportCounter = 0;
    capture.dataReportCounter = 0;

    const uint8_t* request = message.tx->data;
    const bool measurement = connected.load() && request[1] == 0x05 && request[2] == 0x05;
    if (measurement)
        capture.writeIndex.store (CaptureState::kStartIndex);
    return measurement;
}

bool hovUSB::readCapture (HNetMessage&)
{
    return false;
}

void hovUSB::writeCaptureWav()
{
}

double hovUSB::getCaptureLevels()
{
    return -120.0;
}

void hovUSB::getCaptureLevels (double& peakDb, double& meanDb)
{
    peakDb = getCaptureLevels();
    meanDb = -120.0;
}

int32_t hovUSB::getCaptureSampleCount() const
{
    return capture.writeIndex.load();
}

void hovUSB::setCaptureFile (const juce::String& path)
{
    std::lock_guard<std::mutex> lock (capture.fileLock);
    capture.filePath = path;
}
