/*
 * Flashes a first-generation device with a two-part program over the network while keeping its
 * stored settings. openImageStream and loadImage must have filled the memory image beforehand,
 * since run neither loads nor checks it. run then rewrites the handler sector, saves the settings,
 * writes the uC part, sends the switch request, waits for the device to have an address again,
 * writes the DSP part to the same addresses, confirms, restores the settings and boots. The
 * requests built here share one hnetMessage buffer. Two flags carry the outcome: stopped latches a
 * wish to exit, and failed records an error.
 */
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
constexpr uint32_t kGen1HandlerProbeAddress = 0x000002;  // read after the handler erase, 0xB7 on confirm
constexpr uint32_t kGen1HandlerStart = 0x3C00;
constexpr int kGen1HandlerBlocks = 11;
constexpr int kGen1LastHandlerBlockBytes = 12;           // 10 x 50 + 12 = the handler's 512 bytes
constexpr uint32_t kGen1ProgramStart = 0x4000;
constexpr int kGen1ProgramSectors = 31;                  // 0x4000 .. 0x7C00
constexpr uint32_t kGen1SectorBytes = 512;
constexpr int kGen1ProgramBlocks = 308;
constexpr int kGen1LastProgramBlockBytes = 10;           // 307 x 50 + 10 = 15360 bytes, up to 0x7BFF
constexpr int kGen1BlockBytes = 50;
// These 1024 bytes, 0x7600 to 0x79FF, lie inside the program range, so both flash phases erase
// them. That is why they are read before the first program erase and written back after the second
// part.
constexpr uint32_t kGen1SettingsStart = 0x7600;
constexpr int kGen1SettingsSectors = 2;                  // 0x7600 and 0x7800
constexpr int kGen1SettingsBlocks = 32;
constexpr int kGen1SettingsBlockBytes = 32;
constexpr int kGen1SettingsBytes = kGen1SettingsBlocks * kGen1SettingsBlockBytes;
// The last byte the program blocks write. It sits above the settings sectors, which end at 0x79FF,
// so restoring the settings after the confirmation does not erase the confirm byte.
constexpr uint32_t kGen1ConfirmAddress = 0x7BFF;
constexpr uint8_t kGen1ConfirmByte = 0x55;
constexpr uint8_t kGen1HandlerConfirmByte = 0xB7;
constexpr uint8_t kGen1ValidSettingsMark = 'U';
constexpr size_t kGen1MaxSerialTextBytes = 749;          // the device's text field holds 750 with its NUL
constexpr int kGen1RestartPauseMs = 300;

constexpr double kGen1ProgressHandler = 0.1;
constexpr double kGen1ProgressMicroInit = 0.2;
constexpr double kGen1ProgressMicroErase = 0.25;
constexpr double kGen1ProgressMicroWrite = 0.35;
constexpr double kGen1ProgressSwitch = 0.45;
constexpr double kGen1ProgressRestart = 0.5;
constexpr double kGen1ProgressDspInit = 0.6;
constexpr double kGen1ProgressDspWrite = 0.65;
constexpr double kGen1ProgressConfirm = 0.75;
constexpr double kGen1ProgressSerial = 0.8;
constexpr double kGen1ProgressFinishing = 0.85;
constexpr double kGen1ProgressSettingsWrite = 0.9;
constexpr double kGen1ProgressSettingsWritten = 0.95;
constexpr double kGen1ProgressBoot = 1.0;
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
    // The stream refers to the source's bytes without copying them, so they must stay in place
    // until the stream is reset.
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

    // Descrambling works in place, so it runs on this copy and leaves the source's bytes as they
    // are for another load. Two stored bytes yield one text byte, hence the halved length given to
    // the parser.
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
    // Without a NUL, find gives npos and the limit wins: 800 bytes are cut to 749. With a NUL at
    // index 3, three bytes remain. The limit counts UTF-8 bytes, not characters.
    serialText = serialText.substr (0, std::min (serialText.find ('\0'), kGen1MaxSerialTextBytes));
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

    // Each phase that returns false has already gone through endFailed, so run only leaves.
    // waitForNodeBack does not do so, which is why its failure is recorded by the caller below.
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
    report (kGen1ProgressBoot);
    hnet::encodeRequest (*hnetMessage, nodeAddress(), HNetCommand::Boot);
    if (! sendUnchecked ("boot") || stopped)
        failed.store (true);
    setAdapterBusy (false);
}

bool Gen1FirmwareUpdater::updateHandlerAndSaveSettings()
{
    broadcastCommand4();
    setStep ("Updating firmware handler 1...", false);
    showInWindow ("Initializing...");
    report (kGen1ProgressHandler);
    if (! eraseHandlerSector())
        return endFailed (BusyFlag::kept);

    broadcastCommand4();
    setStep ("Updating firmware handler 2...", false);
    // A read-back difference lets the step finish all blocks and stops the run here.
    if (! writeHandlerBlock() || failed.load())
        return endFailed (BusyFlag::kept);

    broadcastCommand4();
    setStep ("Reading Stored settings...", true);
    report (kGen1ProgressHandler);
    if (! readStoredSettings())
        return endFailed (BusyFlag::kept);
    broadcastCommand4();
    // Only settings that begin with the 'U' mark are written back; otherwise the sectors keep what
    // the DSP part put there.
    restoreSettings = storedSettingsValid;
    return true;
}

bool Gen1FirmwareUpdater::flashMicroPhase()
{
    broadcastCommand4();
    setStep ("Init writing (uC)...", true);
    report (kGen1ProgressMicroInit);
    if (! initWriting())
        return endFailed (BusyFlag::kept);

    setStep ("Erasing flash (uC)...", true);
    report (kGen1ProgressMicroErase);
    if (! eraseFlash())
        return endFailed (BusyFlag::kept);

    broadcastCommand4();
    setStep ("Writing flash (uC)...", true);
    report (kGen1ProgressMicroWrite);
    if (! writeMicroFlash())
        return endFailed (BusyFlag::kept);

    broadcastCommand4();
    setStep ("Updating software (uC)...", true);
    report (kGen1ProgressSwitch);
    hnet::encodeRequest (*hnetMessage, nodeAddress(), HNetCommand::SwitchProgram);
    const bool switchSent = sendUnchecked ("switch");

    broadcastCommand4();
    report (kGen1ProgressRestart);
    // A device whose switch request never left keeps its address and its old program: waiting
    // for it would take it, once a reset has cleared that address, for the restarted device.
    if (! switchSent || stopped || ! pauseUnlessStopped (kGen1RestartPauseMs))
        return endFailed (BusyFlag::cleared);
    return true;
}

// Clearing the address makes hasAddress false, which is what keeps waitForNodeBack looping. The
// engine entry is released first, because that call needs the old address. A context without a
// node list lock leaves the guard empty.
void Gen1FirmwareUpdater::dropAddress()
{
    std::unique_lock<NodeListLock> guard;
    if (context->nodeListLock != nullptr)
        guard = std::unique_lock<NodeListLock> (*context->nodeListLock);
    engine->releaseEntry (node->address(), (uint32_t) node->uniqueId());
    node->setAddress (0);   // and its model's copy
}

// Finds the device by its unique id, as its new address may differ from the old one. The result is
// false on a stop or after kMaxWaitPasses passes without an address. If the address is gone again
// after the ping, the loop makes another pass.
bool Gen1FirmwareUpdater::waitForNodeBack()
{
    for (int pass = 0; ! hasAddress(); ++pass)
    {
        if (pass == kMaxWaitPasses || stopRequested())
            return false;

        setStep ("Waiting node back (uC)...", true);
        (void) engine->pingAll();
        (void) engine->assignAddresses();   // the restarted device comes back without an address
        engine->rebroadcastMasterLevel();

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
        if (! pauseUnlessStopped (kGen1RestartPauseMs))
            return false;
    }
    return true;
}

// Erases and refills the same sectors the uC phase used, now with the image's second part, so it
// may start only after the switch request has gone out and the device is back.
bool Gen1FirmwareUpdater::flashDspPhase()
{
    broadcastCommand4();
    if (! pauseUnlessStopped (kGen1RestartPauseMs))
        return endFailed (BusyFlag::cleared);
    setStep ("Init writing (DSP)...", true);
    report (kGen1ProgressDspInit);
    if (! initWriting())
        return endFailed (BusyFlag::cleared);

    setStep ("Erase flash (DSP)...", true);
    report (kGen1ProgressDspInit);
    if (! eraseFlash())
        return endFailed (BusyFlag::kept);

    broadcastCommand4();
    setStep ("Writing flash (DSP)...", true);
    report (kGen1ProgressDspWrite);
    if (! writeDspFlash())
        return endFailed (BusyFlag::kept);
    return true;
}

void Gen1FirmwareUpdater::confirmAndFinish()
{
    // Failures here keep the flag and go on: the settings restore decides what follows.
    broadcastCommand4();
    setStep ("Confirming update...", true);
    report (kGen1ProgressConfirm);
    (void) confirmUpdate();

    broadcastCommand4();
    setStep ("Finishing update...", true);
    report (kGen1ProgressSerial);
    (void) writeSerialText();

    broadcastCommand4();
    report (kGen1ProgressFinishing);
}

// The DSP part was written over both settings sectors, so they are erased again before the saved
// bytes go back: 0x7600 first, then 0x7600 + 512 = 0x7800.
bool Gen1FirmwareUpdater::restoreStoredSettings()
{
    setStep ("Erase stored settings...", false);
    for (int sector = 0; sector < kGen1SettingsSectors; ++sector)
        if (! eraseSector (kGen1SettingsStart + (uint32_t) sector * kGen1SectorBytes))
            break;
    if (failed.load())
        return false;

    broadcastCommand4();
    setStep ("writeStoredSector", false);
    report (kGen1ProgressSettingsWrite);
    if (! writeStoredSettings())
        return false;
    broadcastCommand4();
    report (kGen1ProgressSettingsWritten);
    return ! stopped;
}

void Gen1FirmwareUpdater::nodeNotFound()
{
    setStep ("Node not found!", true);
    failed.store (true);
    setAdapterBusy (false);
}

// Returns false so that a phase can end with it in one statement. BusyFlag::kept leaves
// adapterBusy as it is, but a stopped run clears it whichever value was passed.
bool Gen1FirmwareUpdater::endFailed (BusyFlag busyFlag)
{
    failed.store (true);
    if (stopped || busyFlag == BusyFlag::cleared)
        setAdapterBusy (false);
    return false;
}

// Returning false lets this stand at the end of an || chain, where it runs only when the check
// before it failed.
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
    // The probe read passes no destination, so its value is dropped and only the acknowledgement
    // decides.
    return eraseSector (kGen1HandlerStart) && readMemory (kGen1HandlerProbeAddress, 1, nullptr);
}

// The image is indexed by device address, so block 10 takes image bytes 0x3DF4 to 0x3DFF, 12 of
// them, to the same addresses. A refused exchange ends the step at once, while a read-back
// difference only sets failed.
bool Gen1FirmwareUpdater::writeHandlerBlock()
{
    if (! hasAddress())
        return fail();

    for (int block = 0; block < kGen1HandlerBlocks; ++block)
    {
        const uint32_t address = kGen1HandlerStart + (uint32_t) (block * kGen1BlockBytes);
        const int count = block == kGen1HandlerBlocks - 1 ? kGen1LastHandlerBlockBytes : kGen1BlockBytes;
        std::array<uint8_t, kGen1BlockBytes> readBack {};
        if (! writeMemory (address, image.data() + address, count) || ! readMemory (address, count, readBack.data()))
            return false;
        if (! std::equal (readBack.begin(), readBack.begin() + count, image.begin() + address))
            failed.store (true);
    }
    return true;
}

// Fills the first 1024 bytes of storedSettings in 32 reads. A failed read returns before the mark
// is checked, so storedSettingsValid keeps the false that run gave it.
bool Gen1FirmwareUpdater::readStoredSettings()
{
    if (! hasAddress())
        return fail();

    for (int block = 0; block < kGen1SettingsBlocks; ++block)
    {
        const int offset = block * kGen1SettingsBlockBytes;
        if (! readMemory (kGen1SettingsStart + (uint32_t) offset, kGen1SettingsBlockBytes, storedSettings.data() + offset))
            return false;
    }
    storedSettingsValid = storedSettings[0] == kGen1ValidSettingsMark;
    writeBackupFile();
    return true;
}

// Zeroes the confirm byte ahead of each program erase; confirmUpdate puts 0x55 there once both
// parts are written.
bool Gen1FirmwareUpdater::initWriting()
{
    return writeByte (kGen1ConfirmAddress, 0x00);
}

// The 31 sectors cover 0x4000 to 0x7DFF, 512 bytes beyond the last byte the program blocks write.
// The first refused erase ends the loop and leaves the later sectors untouched.
bool Gen1FirmwareUpdater::eraseFlash()
{
    for (int sector = 0; sector < kGen1ProgramSectors; ++sector)
        if (! eraseSector (kGen1ProgramStart + (uint32_t) sector * kGen1SectorBytes))
            return false;
    return true;
}

bool Gen1FirmwareUpdater::writeMicroFlash()
{
    return writeProgramBlocks (0);
}

bool Gen1FirmwareUpdater::writeDspFlash()
{
    return writeProgramBlocks (kGen1ProgramStart);
}

// Block 307 has offset 307 x 50 = 15350 and 10 bytes, so it fills 0x7BF6 to 0x7BFF. Unlike the
// handler, the blocks are not read back; the acknowledgement of each write is the only check.
bool Gen1FirmwareUpdater::writeProgramBlocks (uint32_t imageStart)
{
    if (! hasAddress())
        return fail();

    for (int block = 0; block < kGen1ProgramBlocks; ++block)
    {
        const auto offset = (uint32_t) (block * kGen1BlockBytes);
        const int count = block == kGen1ProgramBlocks - 1 ? kGen1LastProgramBlockBytes : kGen1BlockBytes;
        if (! writeMemory (kGen1ProgramStart + offset, image.data() + imageStart + offset, count))
            return false;
    }
    return true;
}

// Must follow the program writing, whose last block ends on the same address 0x7BFF and would
// overwrite the confirm byte. The && chain sends nothing more after the first refusal.
bool Gen1FirmwareUpdater::confirmUpdate()
{
    // The values read back are not compared: only the acknowledgements count.
    return writeByte (kGen1ConfirmAddress, kGen1ConfirmByte) && readMemory (kGen1ConfirmAddress, 1, nullptr)
           && writeByte (kGen1HandlerProbeAddress, kGen1HandlerConfirmByte) && readMemory (kGen1ConfirmAddress, 1, nullptr);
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

    for (int block = 0; block < kGen1SettingsBlocks; ++block)
    {
        const int offset = block * kGen1SettingsBlockBytes;
        if (! writeMemory (kGen1SettingsStart + (uint32_t) offset, storedSettings.data() + offset, kGen1SettingsBlockBytes))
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
        // Only the first 1024 bytes were read from the device; the file is filled up to
        // kStoredSettingsBytes with 0xFF, the value the constructor gives the whole array.
        std::array<uint8_t, kStoredSettingsBytes - kGen1SettingsBytes> unused {};
        unused.fill (0xFF);
        return out.write (storedSettings.data(), (size_t) kGen1SettingsBytes) && out.write (unused.data(), unused.size());
    });
}

// ---- requests ----

bool Gen1FirmwareUpdater::exchangeAcknowledged()
{
    if (stopRequested() || engine == nullptr)
        return fail();
    return hnet::isAcknowledged (engine->exchange (*hnetMessage)) || fail();
}

// For requests that may go unanswered: false means the request did not go out, through a stop, a
// missing engine or NotSent. It does not set failed itself; both callers do.
bool Gen1FirmwareUpdater::sendUnchecked (const char* request)
{
    if (stopRequested() || engine == nullptr)
        return false;
    if (engine->exchange (*hnetMessage) != hnet::ExchangeOutcome::NotSent)
        return true;
    juce::Logger::writeToLog ("\tThe " + juce::String (request) + " request could not be sent: the update did not finish");
    return false;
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

// The reply shares hnetMessage with the next request, so its bytes are taken at once. The count
// must fit in one byte; the largest used here is 50. With a null destination the acknowledgement
// alone is enough.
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
    // A stop latches: once seen it stays until the next run, even if the window withdraws its
    // request. The thread test asks about the calling thread, so this must be called on the one
    // that does the update.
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

// With shown false the step reaches only the log and statusText_, and the window keeps its earlier
// text.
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
