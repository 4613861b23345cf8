#include "Gen1FirmwareUpdater.h"

#include "FirmwareCatalogue.h"
#include "FirmwareImages.h"
#include "Gen1Descrambler.h"
#include "Gen1MemoryFrames.h"
#include "core/NodeListLock.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/AtomicFile.h"
#include "platform/Pause.h"
#include "platform/ProgressReporter.h"

#include <algorithm>
#include <mutex>

namespace
{
// Device memory as the flasher uses it (byte addresses; sectors are 512 bytes).
constexpr uint32_t kHandlerProbeAddress = 0x000002;    // read after the handler erase, 0xB7 on confirm
constexpr uint32_t kHandlerStart = 0x3C00;
constexpr int kHandlerBlocks = 11;
constexpr int kLastHandlerBlockBytes = 12;             // 10 x 50 + 12 = the handler's 512 bytes
constexpr uint32_t kProgramStart = 0x4000;
constexpr int kProgramSectors = 31;                    // 0x4000 .. 0x7C00
constexpr uint32_t kSectorBytes = 512;
constexpr int kProgramBlocks = 308;
constexpr int kLastProgramBlockBytes = 10;             // 307 x 50 + 10 = 15360 bytes, up to 0x7BFF
constexpr int kBlockBytes = 50;
constexpr uint32_t kSettingsStart = 0x7600;
constexpr int kSettingsSectors = 2;                    // 0x7600 and 0x7800
constexpr int kSettingsBlocks = 32;
constexpr int kSettingsBlockBytes = 32;
constexpr int kSettingsBytes = kSettingsBlocks * kSettingsBlockBytes;
constexpr uint32_t kConfirmAddress = 0x7BFF;
constexpr uint8_t kConfirmByte = 0x55;
constexpr uint8_t kHandlerConfirmByte = 0xB7;
constexpr uint8_t kValidSettingsMark = 'U';
constexpr size_t kMaxSerialTextBytes = 749;            // the device's text field holds 750 with its NUL
constexpr int kRestartPauseMs = 300;

constexpr double kProgressHandler = 0.1;
constexpr double kProgressMicroInit = 0.2;
constexpr double kProgressMicroErase = 0.25;
constexpr double kProgressMicroWrite = 0.35;
constexpr double kProgressSwitch = 0.45;
constexpr double kProgressRestart = 0.5;
constexpr double kProgressDspInit = 0.6;
constexpr double kProgressDspWrite = 0.65;
constexpr double kProgressConfirm = 0.75;
constexpr double kProgressSerial = 0.8;
constexpr double kProgressFinishing = 0.85;
constexpr double kProgressSettingsWrite = 0.9;
constexpr double kProgressSettingsWritten = 0.95;
constexpr double kProgressBoot = 1.0;
} // namespace

Gen1FirmwareUpdater::Gen1FirmwareUpdater (const firmware::Gen1FlashContextSlot* slot)
    : contextSlot (slot), hnetMessage (std::make_unique<HNetMessage>())
{
    storedSettings.fill (0xFF);
}

Gen1FirmwareUpdater::~Gen1FirmwareUpdater() = default;

int Gen1FirmwareUpdater::getUpdateState (const juce::String&, juce::String& stateText)
{
    stateText = firmware::kNoUpdateText;
    return firmware::kNoUpdate;
}

bool Gen1FirmwareUpdater::lookupGen1FirmwareImage (const juce::String& versionText, juce::String& imageName)
{
    return firmware::lookupGen1FirmwareImage (versionText, imageName);
}

// ---- image ----

bool Gen1FirmwareUpdater::openImageStream (const juce::String& imageName)
{
    imageStream.reset();
    const auto bytes = firmware::findImage (imageName);
    if (bytes.data == nullptr || bytes.size == 0)
    {
        juce::Logger::writeToLog ("Firmware image not available: " + imageName);
        failed.store (true);
        return false;
    }
    imageStream = std::make_unique<juce::MemoryInputStream> (bytes.data, bytes.size, false);
    return true;
}

bool Gen1FirmwareUpdater::loadImage()
{
    const auto pattern = firmware::installedDescramblePattern();
    if (imageStream == nullptr || imageStream->getTotalLength() <= 0 || ! pattern.has_value())
    {
        if (! pattern.has_value())
            juce::Logger::writeToLog ("First-generation images cannot be read: no descramble pattern");
        failed.store (true);
        return false;
    }

    juce::MemoryBlock bytes;
    imageStream->setPosition (0);
    imageStream->readIntoMemoryBlock (bytes);
    auto* buffer = static_cast<uint8_t*> (bytes.getData());
    firmware::descrambleFirmwareImage (buffer, bytes.getSize(), *pattern);

    // A refused text leaves the memory image as it was: nothing of it is ever flashed.
    if (firmware::parseGen1HexImage (buffer, bytes.getSize() / 2, image) != firmware::Gen1HexResult::ok)
    {
        failed.store (true);
        return false;
    }
    return true;
}

void Gen1FirmwareUpdater::setSerialText (const juce::String& text)
{
    serialText = text.toStdString();
    serialText = serialText.substr (0, std::min (serialText.find ('\0'), kMaxSerialTextBytes));
}

// ---- the run ----

void Gen1FirmwareUpdater::run()
{
    stopped = false;
    restoreSettings = true;
    failed.store (false);
    storedSettingsValid = false;
    context = contextSlot != nullptr ? contextSlot->get() : std::nullopt;
    juce::Logger::writeToLog ("Update Started");

    if (! context.has_value() || engine == nullptr)
    {
        juce::Logger::writeToLog ("\tNo controller to flash through: nothing sent");
        failed.store (true);
        return;
    }
    if (! hasAddress())
    {
        nodeNotFound();
        return;
    }

    if (! updateHandlerAndSaveSettings() || ! flashMicroPhase())
        return;

    dropAddress();
    if (! waitForNodeBack())
    {
        (void) endFailed (BusyFlag::cleared);
        return;
    }

    if (! flashDspPhase())
        return;

    confirmAndFinish();
    if (stopped || (restoreSettings && ! restoreStoredSettings()))
    {
        (void) endFailed (BusyFlag::cleared);
        return;
    }

    setStep ("Booting monitor...", true);
    report (kProgressBoot);
    hnet::encodeRequest (*hnetMessage, nodeAddress(), HNetCommand::Boot);
    exchangeUnchecked();
    if (stopped)
        failed.store (true);
    setAdapterBusy (false);
}

bool Gen1FirmwareUpdater::updateHandlerAndSaveSettings()
{
    broadcastCommand4();
    setStep ("Updating firmware handler 1...", false);
    showInWindow ("Initializing...");
    report (kProgressHandler);
    if (! eraseHandlerSector())
        return endFailed (BusyFlag::kept);

    broadcastCommand4();
    setStep ("Updating firmware handler 2...", false);
    // A read-back difference lets the step finish all blocks and stops the run here.
    if (! writeHandlerBlock() || failed.load())
        return endFailed (BusyFlag::kept);

    broadcastCommand4();
    setStep ("Reading Stored settings...", true);
    report (kProgressHandler);
    if (! readStoredSettings())
        return endFailed (BusyFlag::kept);
    broadcastCommand4();
    restoreSettings = storedSettingsValid;
    return true;
}

bool Gen1FirmwareUpdater::flashMicroPhase()
{
    broadcastCommand4();
    setStep ("Init writing (uC)...", true);
    report (kProgressMicroInit);
    if (! initWriting())
        return endFailed (BusyFlag::kept);

    setStep ("Erasing flash (uC)...", true);
    report (kProgressMicroErase);
    if (! eraseFlash())
        return endFailed (BusyFlag::kept);

    broadcastCommand4();
    setStep ("Writing flash (uC)...", true);
    report (kProgressMicroWrite);
    if (! writeMicroFlash())
        return endFailed (BusyFlag::kept);

    broadcastCommand4();
    setStep ("Updating software (uC)...", true);
    report (kProgressSwitch);
    hnet::encodeRequest (*hnetMessage, nodeAddress(), HNetCommand::SwitchProgram);
    exchangeUnchecked();

    broadcastCommand4();
    report (kProgressRestart);
    if (stopped || ! pauseUnlessStopped (kRestartPauseMs))
        return endFailed (BusyFlag::cleared);
    return true;
}

void Gen1FirmwareUpdater::dropAddress()
{
    std::unique_lock<NodeListLock> guard;
    if (context->nodeListLock != nullptr)
        guard = std::unique_lock<NodeListLock> (*context->nodeListLock);
    engine->releaseEntry (node->address(), (uint32_t) node->uniqueId());
    node->setAddress (0);   // and its model's copy
}

bool Gen1FirmwareUpdater::waitForNodeBack()
{
    for (int pass = 0; ! hasAddress(); ++pass)
    {
        if (pass == kMaxWaitPasses || stopRequested())
            return false;

        setStep ("Waiting node back (uC)...", true);
        (void) engine->pingAll();
        (void) engine->assignAddresses();   // the restarted device comes back without an address
        engine->setMasterLevel (engine->getMasterLevel());

        if (const int found = engine->findAddress ((uint32_t) node->uniqueId()); found != 0)
        {
            {
                std::unique_lock<NodeListLock> guard;
                if (context->nodeListLock != nullptr)
                    guard = std::unique_lock<NodeListLock> (*context->nodeListLock);
                node->setAddress (found);   // the model's copy too, and the identity read again
            }
            setStep ("Node is back (uC)...", true);
        }

        // The ping takes the node offline when it fails, so it is asked only of an addressed node.
        if (hasAddress() && ! stopRequested() && node->ping() && hasAddress())
            setAdapterBusy (true);
        if (! pauseUnlessStopped (kRestartPauseMs))
            return false;
    }
    return true;
}

bool Gen1FirmwareUpdater::flashDspPhase()
{
    broadcastCommand4();
    if (! pauseUnlessStopped (kRestartPauseMs))
        return endFailed (BusyFlag::cleared);
    setStep ("Init writing (DSP)...", true);
    report (kProgressDspInit);
    if (! initWriting())
        return endFailed (BusyFlag::cleared);

    setStep ("Erase flash (DSP)...", true);
    report (kProgressDspInit);
    if (! eraseFlash())
        return endFailed (BusyFlag::kept);

    broadcastCommand4();
    setStep ("Writing flash (DSP)...", true);
    report (kProgressDspWrite);
    if (! writeDspFlash())
        return endFailed (BusyFlag::kept);
    return true;
}

void Gen1FirmwareUpdater::confirmAndFinish()
{
    // Failures here keep the flag and go on: the settings restore decides what follows.
    broadcastCommand4();
    setStep ("Confirming update...", true);
    report (kProgressConfirm);
    (void) confirmUpdate();

    broadcastCommand4();
    setStep ("Finishing update...", true);
    report (kProgressSerial);
    (void) writeSerialText();

    broadcastCommand4();
    report (kProgressFinishing);
}

bool Gen1FirmwareUpdater::restoreStoredSettings()
{
    setStep ("Erase stored settings...", false);
    for (int sector = 0; sector < kSettingsSectors; ++sector)
        if (! eraseSector (kSettingsStart + (uint32_t) sector * kSectorBytes))
            break;
    if (failed.load())
        return false;

    broadcastCommand4();
    setStep ("writeStoredSector", false);
    report (kProgressSettingsWrite);
    if (! writeStoredSettings())
        return false;
    broadcastCommand4();
    report (kProgressSettingsWritten);
    return ! stopped;
}

void Gen1FirmwareUpdater::nodeNotFound()
{
    setStep ("Node not found!", true);
    failed.store (true);
    setAdapterBusy (false);
}

bool Gen1FirmwareUpdater::endFailed (BusyFlag busyFlag)
{
    failed.store (true);
    if (stopped || busyFlag == BusyFlag::cleared)
        setAdapterBusy (false);
    return false;
}

bool Gen1FirmwareUpdater::fail()
{
    failed.store (true);
    return false;
}

void Gen1FirmwareUpdater::setAdapterBusy (bool busy)
{
    if (context.has_value() && context->adapterBusy != nullptr)
        context->adapterBusy->store (busy);
}

// ---- steps ----

bool Gen1FirmwareUpdater::eraseHandlerSector()
{
    return eraseSector (kHandlerStart) && readMemory (kHandlerProbeAddress, 1, nullptr);
}

bool Gen1FirmwareUpdater::writeHandlerBlock()
{
    if (! hasAddress())
        return fail();

    for (int block = 0; block < kHandlerBlocks; ++block)
    {
        const uint32_t address = kHandlerStart + (uint32_t) (block * kBlockBytes);
        const int count = block == kHandlerBlocks - 1 ? kLastHandlerBlockBytes : kBlockBytes;
        std::array<uint8_t, kBlockBytes> readBack {};
        if (! writeMemory (address, image.data() + address, count) || ! readMemory (address, count, readBack.data()))
            return false;
        if (! std::equal (readBack.begin(), readBack.begin() + count, image.begin() + address))
            failed.store (true);
    }
    return true;
}

bool Gen1FirmwareUpdater::readStoredSettings()
{
    if (! hasAddress())
        return fail();

    for (int block = 0; block < kSettingsBlocks; ++block)
    {
        const int offset = block * kSettingsBlockBytes;
        if (! readMemory (kSettingsStart + (uint32_t) offset, kSettingsBlockBytes, storedSettings.data() + offset))
            return false;
    }
    storedSettingsValid = storedSettings[0] == kValidSettingsMark;
    writeBackupFile();
    return true;
}

bool Gen1FirmwareUpdater::initWriting()
{
    return writeByte (kConfirmAddress, 0x00);
}

bool Gen1FirmwareUpdater::eraseFlash()
{
    for (int sector = 0; sector < kProgramSectors; ++sector)
        if (! eraseSector (kProgramStart + (uint32_t) sector * kSectorBytes))
            return false;
    return true;
}

bool Gen1FirmwareUpdater::writeMicroFlash()
{
    return writeProgramBlocks (0);
}

bool Gen1FirmwareUpdater::writeDspFlash()
{
    return writeProgramBlocks (kProgramStart);
}

bool Gen1FirmwareUpdater::writeProgramBlocks (uint32_t imageStart)
{
    if (! hasAddress())
        return fail();

    for (int block = 0; block < kProgramBlocks; ++block)
    {
        const auto offset = (uint32_t) (block * kBlockBytes);
        const int count = block == kProgramBlocks - 1 ? kLastProgramBlockBytes : kBlockBytes;
        if (! writeMemory (kProgramStart + offset, image.data() + imageStart + offset, count))
            return false;
    }
    return true;
}

bool Gen1FirmwareUpdater::confirmUpdate()
{
    // The values read back are not compared: only the acknowledgements count.
    return writeByte (kConfirmAddress, kConfirmByte) && readMemory (kConfirmAddress, 1, nullptr)
           && writeByte (kHandlerProbeAddress, kHandlerConfirmByte) && readMemory (kConfirmAddress, 1, nullptr);
}

bool Gen1FirmwareUpdater::writeSerialText()
{
    firmware::gen1frames::serialTextWrite (*hnetMessage, nodeAddress(), serialText);
    // A text whose request does not fit the buffer is not sent (the engine refuses it too).
    if (hnetMessage->tx.overflowed)
        return fail();
    return exchangeAcknowledged();
}

bool Gen1FirmwareUpdater::writeStoredSettings()
{
    if (! hasAddress())
        return fail();

    for (int block = 0; block < kSettingsBlocks; ++block)
    {
        const int offset = block * kSettingsBlockBytes;
        if (! writeMemory (kSettingsStart + (uint32_t) offset, storedSettings.data() + offset, kSettingsBlockBytes))
            return false;
    }
    return true;
}

void Gen1FirmwareUpdater::writeBackupFile()
{
    if (! context.has_value() || context->systemFolder == juce::File())
        return;
    const auto file = context->systemFolder.getChildFile (juce::String (node->uniqueId()) + ".bin");
    // A backup that cannot be written is skipped: nothing reads it back, it is a safety copy.
    (void) platform::writeFileAtomically (file, [this] (juce::OutputStream& out) {
        std::array<uint8_t, kStoredSettingsBytes - kSettingsBytes> unused {};
        unused.fill (0xFF);
        return out.write (storedSettings.data(), (size_t) kSettingsBytes) && out.write (unused.data(), unused.size());
    });
}

// ---- requests ----

bool Gen1FirmwareUpdater::exchangeAcknowledged()
{
    if (stopRequested() || engine == nullptr)
        return fail();
    return hnet::isAcknowledged (engine->exchange (*hnetMessage)) || fail();
}

void Gen1FirmwareUpdater::exchangeUnchecked()
{
    if (! stopRequested() && engine != nullptr)
        (void) engine->exchange (*hnetMessage);
}

void Gen1FirmwareUpdater::broadcastCommand4()
{
    if (! stopRequested() && engine != nullptr)
        engine->broadcastCommand4();
}

bool Gen1FirmwareUpdater::writeMemory (uint32_t memoryAddress, const uint8_t* bytes, int count)
{
    firmware::gen1frames::memoryWrite (*hnetMessage, nodeAddress(), memoryAddress, bytes, count);
    return exchangeAcknowledged();
}

bool Gen1FirmwareUpdater::writeByte (uint32_t memoryAddress, uint8_t value)
{
    return writeMemory (memoryAddress, &value, 1);
}

bool Gen1FirmwareUpdater::eraseSector (uint32_t sectorAddress)
{
    firmware::gen1frames::sectorErase (*hnetMessage, nodeAddress(), sectorAddress);
    return exchangeAcknowledged();
}

bool Gen1FirmwareUpdater::readMemory (uint32_t memoryAddress, int count, uint8_t* into)
{
    firmware::gen1frames::memoryRead (*hnetMessage, nodeAddress(), memoryAddress, (uint8_t) count);
    if (! exchangeAcknowledged())
        return false;
    // An acknowledged reply short of the bytes asked for fails as well.
    return into == nullptr || firmware::gen1frames::takeReadBytes (hnetMessage->rx, count, into) || fail();
}

uint8_t Gen1FirmwareUpdater::nodeAddress() const
{
    return node != nullptr ? (uint8_t) node->address() : (uint8_t) 0;
}

bool Gen1FirmwareUpdater::hasAddress() const
{
    return node != nullptr && node->address() != 0;
}

// ---- reporting and stopping ----

bool Gen1FirmwareUpdater::stopRequested()
{
    if (! stopped)
        stopped = juce::Thread::currentThreadShouldExit() || (window != nullptr && window->exitRequested());
    return stopped;
}

bool Gen1FirmwareUpdater::pauseUnlessStopped (int milliseconds)
{
    if (stopRequested() || ! platform::pauseInterruptible (milliseconds))
        stopped = true;
    return ! stopRequested();
}

void Gen1FirmwareUpdater::setStep (const juce::String& text, bool shown)
{
    statusText_ = text;
    juce::Logger::writeToLog ("\t" + text);
    if (shown)
        showInWindow (text);
}

void Gen1FirmwareUpdater::showInWindow (const juce::String& text)
{
    if (window != nullptr)
        window->setStatusMessage (text);
}

void Gen1FirmwareUpdater::report (double progress)
{
    if (window != nullptr)
        window->setProgress (progress);
}
