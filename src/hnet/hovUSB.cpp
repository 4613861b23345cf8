#include "hovUSB.h"

#include "platform/Pause.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
void logUsb (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

juce::String hex4 (uint16_t value)
{
    return juce::String::toHexString ((int) value).paddedLeft ('0', 4);
}

// The thread's wait between open attempts follows the pause scale so tests need not sit it out;
// it never drops to 0, which would spin.
int retryWaitMs()
{
    const double scaled = hovUSB::kRetryIntervalMs * platform::pauseScale();
    return std::max (1, (int) std::lround (scaled));
}
} // namespace

hovUSB::hovUSB (std::unique_ptr<platform::HidBackend> hidBackend, platform::UsbAdapterIds adapterIds)
    : juce::Thread ("VUVOVA"), backend (std::move (hidBackend)), ids (adapterIds)
{
    startThread();
}

// The thread checks for exit between its waits and open attempts; it is waited for without a
// lock held and without a time limit (a thread killed in an open could leave the backend's
// state half changed), and the device is closed once it has ended.
hovUSB::~hovUSB()
{
    signalThreadShouldExit();
    notify();
    stopThread (-1);
    std::lock_guard<std::mutex> lock (transferMutex);
    closeDevice();
}

void hovUSB::run()
{
    while (! threadShouldExit())
    {
        wait (retryWaitMs());
        if (threadShouldExit())
            break;
        if (! connected.load())
            (void) openDevice();   // a failed open is tried again after the retry interval
    }
}

juce::String hovUSB::getStateText() const
{
    std::lock_guard<std::mutex> lock (stateTextLock);
    return stateText;
}

void hovUSB::setStateText (const juce::String& text)
{
    std::lock_guard<std::mutex> lock (stateTextLock);
    stateText = text;
}

std::string hovUSB::findDevice (uint16_t productId, int kind, int size)
{
    std::string taken;
    for (const auto& entry : backend->enumerate (ids.vendorId, productId))
    {
        if (entry.vendorId != ids.vendorId || entry.productId != productId)
            continue;
        deviceKind.store (kind);
        reportSize.store (size);
        logUsb ("USB Device Found\n  type: " + hex4 (entry.vendorId) + " " + hex4 (entry.productId)
             + "\n  path: " + juce::String::fromUTF8 (entry.path.c_str())
             + "\n  serial_number: " + juce::String (entry.serialNumber.c_str()));
        if (taken.empty() && ! entry.path.empty())
            taken = entry.path;
    }
    return taken;
}

bool hovUSB::openDevice()
{
    std::lock_guard<std::mutex> lock (openMutex);

    const bool inFailureSeries = getStateText() == kStateNotOpened;
    if (! inFailureSeries)
        logUsb ("Trying to open USB connection.");

    connected.store (false);
    if (! backendInitialised)
    {
        if (! backend->init())
        {
            backend->exit();
            return false;
        }
        backendInitialised = true;
    }

    std::string path = findDevice (ids.productId256, kDevice256, 256);
    if (path.empty())
        path = findDevice (ids.productId65, kDevice65, 65);

    if (! path.empty())
    {
        if (auto opened = backend->openPath (path))
        {
            (void) opened->setNonBlocking (true);   // every read passes its own timeout
            device = std::move (opened);
            ++connections;
            // Device, kind and report size are in place before a transfer may see the flag.
            connected.store (true);
            setStateText (kStateReady);
            logUsb (kStateReady);
            return true;
        }
    }

    deviceKind.store (kDeviceNone);
    if (! inFailureSeries)
    {
        setStateText (kStateNotOpened);
        logUsb (juce::String (kStateNotOpened) + "- will continue trying in the background.");
    }
    return false;
}

void hovUSB::closeDevice()
{
    if (device == nullptr || ! connected.load())
        return;
    logUsb ("Closing USB connection.");
    // Nothing to cancel here: callers hold the transfer mutex, so no read or write is pending.
    device.reset();
    // Cleared last: the open thread only touches the device once it sees the flag down.
    connected.store (false);
}

hnet::ExchangeOutcome hovUSB::transfer (HNetMessage& message, hnet::ExchangeKind kind)
{
    if (! connected.load())
        return hnet::ExchangeOutcome::NotSent;
    std::lock_guard<std::mutex> lock (transferMutex);
    return writeFrameAndRead (message, kind);
}

int hovUSB::writeReport (const uint8_t* frameBytes, int count, uint8_t countByte)
{
    const int size = reportSize.load();
    std::memset (outputReport, 0, sizeof (outputReport));
    outputReport[0] = 0x00;
    outputReport[1] = countByte;
    std::memcpy (outputReport + 2, frameBytes, (size_t) count);
    return device->write (outputReport, (size_t) size);
}

hnet::ExchangeOutcome hovUSB::writeFrameAndRead (HNetMessage& message, hnet::ExchangeKind kind)
{
    using hnet::ExchangeKind;
    using hnet::ExchangeOutcome;
    HNetBuffer& tx = message.tx;

    // A request that overflowed or could not be finished is never sent; its reply stays empty.
    message.rx.clear();
    if (! tx.finished || tx.wireLength < 1 || tx.wireLength > HNetBuffer::kCapacity)
        return ExchangeOutcome::NotSent;
    if (! connected.load() || device == nullptr)
        return ExchangeOutcome::NotSent;
    if (kind == ExchangeKind::Capture)
        capture.begin();

    discardWaitingInput();

    const int framePerReport = reportSize.load() - 2;
    const uint8_t* next = tx.wire.data();
    int remaining = tx.wireLength;

    while (remaining > framePerReport)
    {
        const int result = writeReport (next, framePerReport, (uint8_t) framePerReport);
        if (result == 0)
            std::printf ("waiting...\n");
        else if (result < 0)
            std::printf (" < waiting...\nUnable to write()\n");
        next += framePerReport;
        remaining -= framePerReport;
    }

    const int lastResult = writeReport (next, remaining, (uint8_t) ((remaining + 0x80) & 0xFF));
    if (lastResult == 0)
        std::printf ("Second waiting...\n");
    else if (lastResult < 0)
    {
        std::printf ("Second < waiting...\nSecond Unable to write()\n");
        closeDevice();
    }
    std::fflush (stdout);

    tx.status = lastResult;
    if (lastResult <= 0)
        return ExchangeOutcome::NotSent;
    switch (kind)
    {
        case ExchangeKind::Capture:
            return capture.read (*device, reportSize.load(), message).outcome;
        case ExchangeKind::Reply:
            return readReply (message, kReplyTimeoutMs);
        case ExchangeKind::LongReply:
            return readReply (message, kLongReplyTimeoutMs);
        case ExchangeKind::NoReply:
            break;
    }
    return ExchangeOutcome::NoReply;
}

bool hovUSB::isCaptureRequest (HNetMessage& message)
{
    message.rx.clear();
    const bool measurement = connected.load() && hovUSBCapture::isMeasurementRequest (message.tx);
    if (measurement)
        capture.begin();
    return measurement;
}

bool hovUSB::readCapture (HNetMessage& message)
{
    message.rx.clear();
    if (device == nullptr)
        return false;
    return capture.read (*device, reportSize.load(), message).captured;
}

void hovUSB::forgetCapture()
{
    std::lock_guard<std::mutex> lock (transferMutex);
    capture.begin();
}

void hovUSB::discardWaitingInput()
{
    const size_t size = (size_t) reportSize.load();
    for (int discarded = 0; discarded < kMaxDiscardedReports; ++discarded)
        if (device->readTimeout (inputReport, size, 0) <= 0)
            break;
}

int hovUSB::frameBytesEnd (int got) const
{
    const int end = std::min (got, reportSize.load());
    if (deviceKind.load() == kDevice256)
        return end;
    return std::min (end, (inputReport[0] & 0x7F) + 1);
}

void hovUSB::drainRestOfReply (int timeoutMs)
{
    const size_t size = (size_t) reportSize.load();
    for (int drained = 0; drained < kMaxDiscardedReports; ++drained)
    {
        const int got = device->readTimeout (inputReport, size, timeoutMs);
        if (got <= 0)
            return;
        const uint8_t* const first = inputReport + 1;
        const uint8_t* const end = inputReport + frameBytesEnd (got);
        if (std::find (first, end, hnet::kEndFlag) != end)
            return;
    }
}

hnet::ExchangeOutcome hovUSB::readReply (HNetMessage& message, int timeoutMs)
{
    HNetBuffer& rx = message.rx;
    rx.clear();
    if (device == nullptr)
        return hnet::ExchangeOutcome::NoReply;

    const int size = reportSize.load();
    const bool countedReports = deviceKind.load() != kDevice256;
    // The 65-byte device sends a count-0 report each 1 ms frame while it has nothing: skipping more
    // than the timeout has milliseconds means the reply is not coming.
    int emptyReportsLeft = timeoutMs;

    for (;;)
    {
        const int got = device->readTimeout (inputReport, (size_t) size, timeoutMs);
        if (got <= 0)
            break;

        if (countedReports && (inputReport[0] & 0x7F) == 0)
        {
            if (emptyReportsLeft-- > 0)
                continue;
            rx.clear();
            return hnet::ExchangeOutcome::NoReply;
        }

        const int end = frameBytesEnd (got);
        for (int i = 1; i < end; ++i)
        {
            // The reply buffer holds 512 bytes. A frame that has not ended by then is cut: none
            // of it counts, and its rest must not be read as the next reply.
            if (rx.position >= rx.capacity)
            {
                if (std::find (inputReport + i, inputReport + end, hnet::kEndFlag) == inputReport + end)
                    drainRestOfReply (timeoutMs);
                rx.clear();
                return hnet::ExchangeOutcome::ReplyTooLong;
            }
            rx.append (inputReport[i]);
            if (inputReport[i] == hnet::kEndFlag)
            {
                rx.length = rx.position;
                return hnet::outcomeOf (rx);
            }
        }
    }
    rx.length = rx.position;
    return hnet::outcomeOf (rx);
}
