/*
 * Uploads an image as a chain of acknowledged frames: an announcement with size and checksum, a
 * manifest for the reference controller only, a settling pause, then the data. A lookup must come
 * first, because the model name it stores decides which variant runs; then prepare() opens the
 * image and start() runs the upload on the calling thread. Faults are gathered in `failed`, and a
 * stop request, once seen, ends the remaining steps. The checksum, manifest and data steps share
 * one image stream, so each sets its read position before reading.
 */
#include "Gen2FirmwareUpdater.h"

#include "FirmwareCatalogue.h"
#include "FirmwareImages.h"
#include "hnet/HNetCommand.h"
#include "hnet/hovHNetEngine.h"
#include "platform/Pause.h"
#include "platform/ProgressReporter.h"

#include <algorithm>

namespace
{
constexpr const char* kReferenceControllerModelCode = "Z120A";
constexpr int kFramePositions = 115;        // payload positions of a data or manifest frame
constexpr int kManifestBytes = 200;         // the reference controller's manifest: the image's first bytes
constexpr int64_t kReferenceDataStart = 1024;
constexpr int kAfterInitMs = 200;
constexpr int kSettlingRounds = 7;
constexpr int kSettlingRoundMs = 1000;
constexpr int kFrameOverhead = 3;           // CRC and end flag, which the engine adds

constexpr double kProgressInit = 0.1;
constexpr double kProgressData = 0.3;
// The data phase ends at 0.3 + 0.5 = 0.8, the value reported for flashing, so the three constants
// have to change together.
constexpr double kProgressDataSpan = 0.5;
constexpr double kProgressFlashing = 0.8;

bool isEscapedOnTheWire (uint8_t byte)
{
    return byte == hnet::kEscape || byte == hnet::kEndFlag;
}

// Sends the most significant byte first: a size of 200 goes out as 00 00 00 C8.
void appendWord32 (HNetBuffer& buffer, uint32_t word)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        buffer.append ((uint8_t) (word >> shift));
}
} // namespace

Gen2FirmwareUpdater::Gen2FirmwareUpdater() : message (std::make_unique<HNetMessage>())
{
}

Gen2FirmwareUpdater::~Gen2FirmwareUpdater() = default;

int Gen2FirmwareUpdater::getUpdateState (const juce::String& versionText, juce::String& statusText)
{
    // The lookup's answer is ignored because it stores a state text either way, and that text
    // alone decides the number returned.
    juce::String scratchImage;
    (void) lookupImage (versionText, scratchImage);
    statusText = stateText();
    return firmware::updateStateOf (statusText);
}

bool Gen2FirmwareUpdater::lookupImage (const juce::String& versionText, juce::String& imageName_)
{
    const auto result = firmware::lookupGen2FirmwareImage (versionText);
    imageName_ = result.imageName;
    std::lock_guard<std::mutex> lock (textLock);
    stateText_ = result.stateText;
    modelName_ = result.modelName;
    return result.found;
}

// Not to be called during an upload: it replaces the stream the upload reads and clears the busy
// flag that keeps a second run out.
bool Gen2FirmwareUpdater::prepare (std::atomic<int>* address, const juce::String& name, hovHNetEngine* hnetEngine,
                                   platform::ProgressReporter* window)
{
    deviceAddress = address;
    imageName = name;
    engine = hnetEngine;
    progressWindow = window;
    failed.store (false);
    busy.store (false);
    return openImageStream (name);
}

bool Gen2FirmwareUpdater::openImageStream (const juce::String& name)
{
    // Dropped first, so that a name without an image cannot leave the previous image ready to
    // send.
    imageStream.reset();
    const auto image = firmware::findImage (name);
    // No image of that name (none embedded, or no row for the hardware): nothing may be sent.
    if (image.data == nullptr)
    {
        juce::Logger::writeToLog ("Firmware image not available: "
                                  + (name.isEmpty() ? juce::String ("no image is listed for this device") : name));
        return false;
    }
    // The false makes the stream read the image data in place, so that data must outlive the
    // stream.
    imageStream = std::make_unique<juce::MemoryInputStream> (image.data, image.size, false);
    return true;
}

bool Gen2FirmwareUpdater::start()
{
    bool running = false;
    // Test and claim are one atomic step, so two callers cannot both enter run(). The run itself
    // releases the flag, whether it ends by success, a missing acknowledgement or a stop.
    if (busy.compare_exchange_strong (running, true))
        run();
    return true;
}

void Gen2FirmwareUpdater::run()
{
    stopped = false;
    setStatus ("Firmware update started: " + imageName, false);
    report (kProgressInit);
    setStatus ("Initializing...", true);
    showStatus();

    if (! sendInit())
    {
        setStatus ("Initializing failed!", true);
        failed.store (true);
    }
    else if (waitUnlessStopped (kAfterInitMs))
    {
        upload();
    }

    if (failed.load())
        setStatus ("### Firmware update FAILED! ###", true);
    // This replaces the failure text as the status, so the outcome has to be read from
    // hasFailed().
    setStatus ("Firmware update End.", false);
    if (stopped)
        busy.store (false);
}

bool Gen2FirmwareUpdater::sendInit()
{
    const bool reference = isReferenceController();
    // Needs the stream that a successful prepare() opened. The reference controller is told 200
    // bytes, the same range its checksum covers, and not the image length.
    const uint32_t size = reference ? (uint32_t) kManifestBytes : (uint32_t) imageStream->getTotalLength();
    const uint32_t checksum = imageChecksum();

    beginFrame (toByte (FirmwareUploadStep::Init));
    appendWord32 (message->tx, size);
    appendWord32 (message->tx, checksum);
    appendWord32 (message->tx, 0);
    if (exchangeFrame())
    {
        setStatus ("Done initializing", true);
        return true;
    }
    setStatus ("No Ack received!", true);
    failed.store (true);
    busy.store (false);
    return false;
}

void Gen2FirmwareUpdater::upload()
{
    if (isReferenceController())
        sendManifest();   // a refused manifest does not stop the upload: `failed` tells at the end

    for (int round = 0; round < kSettlingRounds; ++round)
    {
        if (! waitUnlessStopped (kSettlingRoundMs))
            return;
        // Read anew in each round, since the address is shared and may change meanwhile. A value
        // below 1 marks the upload as failed, though the rounds and the data still go on; at
        // address 1 no broadcast is sent.
        const int address = deviceAddress != nullptr ? deviceAddress->load() : 0;
        if (address < 1)
            failed.store (true);
        else if (address > 1 && engine != nullptr)
            engine->broadcastCommand4();
    }

    setStatus (isReferenceController() ? "Uploading " + modelName() : juce::String ("Uploading..."), true);
    report (kProgressData);
    showStatus();
    sendFirmwareData();
}

void Gen2FirmwareUpdater::sendManifest()
{
    imageStream->setPosition (0);
    setStatus ("Sending Manifest data", true);

    int counter = 0;
    while (counter < kManifestBytes)
    {
        if (stopRequested())
            return;
        beginFrame (toByte (FirmwareUploadStep::Manifest));
        // Padding counts as well: without escaped bytes the first frame takes 115 image bytes, the
        // second 85 and 30 zeros, and counter ends at 230.
        counter += fillPositions (kFramePositions, kManifestBytes - counter);   // the last frame padded with zeros
        if (! exchangeFrame())
        {
            failed.store (true);
            setStatus ("No Ack received!", true);
            return;
        }
    }
    setStatus ("Manifest data send", true);
}

void Gen2FirmwareUpdater::sendFirmwareData()
{
    const int64_t length = imageStream->getTotalLength();
    // For the reference controller, bytes 200 to 1023 go out neither with the manifest nor with
    // the data.
    const int64_t startOffset = isReferenceController() ? kReferenceDataStart : 0;
    imageStream->setPosition (startOffset);

    // The position comes from the stream because escaped bytes make a frame take fewer bytes than
    // planned: with 10 left and the first one escaped, 9 go now and 1 in a further frame.
    for (int64_t position = imageStream->getPosition(); position < length; position = imageStream->getPosition())
    {
        if (stopRequested())
            return;
        const auto percentage = (int) (position * 100 / length);
        setStatus ("Sending Firmware data:" + juce::String (percentage) + "%", true);

        beginFrame (toByte (FirmwareUploadStep::Data));
        const int budget = (int) std::min<int64_t> (kFramePositions, length - position);
        (void) fillPositions (budget, budget);
        if (! exchangeFrame())
        {
            failed.store (true);
            busy.store (false);
            setStatus ("No Ack received!", true);
            return;
        }
        // At 25 percent this reports 0.3 + 0.5 * 0.25 = 0.425.
        report (kProgressData + kProgressDataSpan * percentage / 100.0);
        showStatus();
    }

    setStatus ("Flashing...", false, false);
    report (kProgressFlashing);
    // The window gets "Flashing..." here; the text set next reaches only the status and the log.
    showStatus();
    setStatus ("Uploaded. Device will do flashing and boot.", true);
    busy.store (false);
}

uint32_t Gen2FirmwareUpdater::imageChecksum()
{
    imageStream->setPosition (0);
    const int64_t length = imageStream->getTotalLength();
    const int64_t summed = isReferenceController() ? std::min<int64_t> (kManifestBytes, length) : length;
    uint32_t sum = 0;
    for (int64_t i = 0; i < summed; ++i)
        sum += (uint8_t) imageStream->readByte();
    return sum;
}

bool Gen2FirmwareUpdater::isReferenceController() const
{
    return modelName() == kReferenceControllerModelCode;
}

void Gen2FirmwareUpdater::beginFrame (uint8_t step)
{
    message->clear();
    // Loaded for each frame, so a changed address takes effect from the next frame on.
    const int address = deviceAddress != nullptr ? deviceAddress->load() : 0;
    message->tx.append ((uint8_t) (address & 0xFF));
    message->tx.append (toByte (HNetCommand::Memory));
    message->tx.append (kFirmwareUploadSubCommand);
    message->tx.append (step);
}

int Gen2FirmwareUpdater::fillPositions (int budget, int imageBytes)
{
    int used = 0;
    for (; used < budget; ++used)
    {
        const auto byte = used < imageBytes ? (uint8_t) imageStream->readByte() : (uint8_t) 0;
        message->tx.append (byte);
        // Five escaped bytes early in a full frame leave room for 110 bytes instead of 115, since
        // each takes two places on the wire.
        if (isEscapedOnTheWire (byte))
            --budget;
    }
    return used;
}

bool Gen2FirmwareUpdater::exchangeFrame()
{
    message->tx.length = message->tx.position + kFrameOverhead;
    // Without an engine the frame counts as not acknowledged, so callers have one failure path for
    // both cases.
    return engine != nullptr && hnet::isAcknowledged (engine->exchange (*message));
}

bool Gen2FirmwareUpdater::waitUnlessStopped (int milliseconds)
{
    if (! platform::pauseInterruptible (milliseconds))
        stopped = true;
    return ! stopRequested();
}

bool Gen2FirmwareUpdater::stopRequested()
{
    // Once seen, a stop holds until the next run resets it, even if the window no longer asks for
    // it.
    if (! stopped)
        stopped = juce::Thread::currentThreadShouldExit() || (progressWindow != nullptr && progressWindow->exitRequested());
    if (stopped)
        failed.store (true);
    return stopped;
}

void Gen2FirmwareUpdater::setStatus (const juce::String& text, bool logBehindTab, bool logged)
{
    {
        // The inner scope releases the lock before logging, so the logger is not called with it
        // held.
        std::lock_guard<std::mutex> lock (textLock);
        statusText_ = text;
    }
    if (logged)
        juce::Logger::writeToLog (logBehindTab ? "\t" + text : text);
}

void Gen2FirmwareUpdater::report (double progress)
{
    if (progressWindow != nullptr)
        progressWindow->setProgress (progress);
}

void Gen2FirmwareUpdater::showStatus()
{
    if (progressWindow != nullptr)
        progressWindow->setStatusMessage (statusText());
}

juce::String Gen2FirmwareUpdater::statusText() const
{
    std::lock_guard<std::mutex> lock (textLock);
    return statusText_;
}

juce::String Gen2FirmwareUpdater::stateText() const
{
    std::lock_guard<std::mutex> lock (textLock);
    return stateText_;
}

juce::String Gen2FirmwareUpdater::modelName() const
{
    std::lock_guard<std::mutex> lock (textLock);
    return modelName_;
}
