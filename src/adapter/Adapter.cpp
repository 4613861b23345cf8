/*
 * Brings the device at HNet address 1 online, keeps watch on it and drives its firmware updater.
 * connect() probes the generation, reads the identity and sets `online`; poll() then pings a USB
 * adapter, and a failed poll clears `online` and the remote fields, after which connect() has to
 * run again. A reference controller is not pinged, so its poll succeeds while it is online and not
 * busy. The ping and the parse of its reply share `frames` under one lock. The updater is made on
 * first use and finds its image by the version text.
 */
#include "Adapter.h"

#include "devices/ModelCatalogue.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"

namespace
{
constexpr const char* kUsbAdapterName = "TAV Adapter";
constexpr const char* kReferenceControllerName = "Hovrin Z120";
constexpr const char* kNoImage = "Not available";
} // namespace

Adapter::Adapter() : frames (std::make_unique<HNetMessage>())
{
}

Adapter::~Adapter() = default;

std::mutex& Adapter::adapterLock()
{
    static std::mutex lock;
    return lock;
}

// A USB adapter needs both version and barcode to go online, a reference controller only its
// probe. `online` is stored after the reads, so a failed read ends offline even when `on` is set.
void Adapter::connect (bool on)
{
    try
    {
        if (engine == nullptr)
        {
            generationCode.store (AdapterNone);
            online.store (false);
            return;
        }

        const int found = engine->probeAdapter();
        generationCode.store (found);
        if (found == AdapterNone)
        {
            online.store (false);
            return;
        }

        if (found == AdapterReferenceController)
        {
            if (on)
            {
                // The reference controller is online as asked, whatever these two answer.
                (void) readVersion();
                (void) pushGroupSettings();
            }
            online.store (on);
            return;
        }

        if (! readVersion() || ! readBarcode())
        {
            online.store (false);
            return;
        }
        // The returned text is not checked: an adapter without a readable microphone serial number
        // still goes online.
        readMicrophoneSerial();
        online.store (on);
    }
    catch (...)
    {
        // Nothing thrown on the way leaves connect(); the adapter just ends offline.
        online.store (false);
    }
}

bool Adapter::poll()
{
    if (online.load() && pingAndParse())
        return true;

    online.store (false);
    resetRemoteFields();
    return false;
}

// False without a ping while busy or without an engine, which poll() treats like an adapter that
// fell silent.
bool Adapter::pingAndParse()
{
    if (busy.load() || engine == nullptr)
        return false;
    if (isReferenceController())
        return true;

    // Held until the parse is done, because parseKeyEvents reads the reply out of the same
    // `frames`.
    std::lock_guard<std::mutex> lock (framesLock);
    if (name.get() != kUsbAdapterName)
        name.set (kUsbAdapterName);
    hnet::encodeRequest (*frames, hnet::kAdapterAddress, HNetCommand::Ping);
    // One refused exchange is forgiven: the ping goes out a second time before the adapter counts
    // as silent.
    if (exchangeFrames() || exchangeFrames())
    {
        parseKeyEvents();
        return true;
    }
    return false;
}

// Drops volume and mute keys not yet taken, so they cannot act after a reconnect. The knob's -1400
// is in tenths, that is -140 dB.
void Adapter::resetRemoteFields()
{
    wiredPotentiometerCount.store (0);
    microphonePresent.store (0);
    volumeStep.store (0);
    muteRequest.store (0);
    potentiometerLevel.store (-1400);
    microphoneRmsRaw.store (-120);
    microphonePeakRaw.store (-120);
    volumeKeyRepeats.store (0);
}

int Adapter::generation()
{
    if (engine == nullptr)
        return AdapterNone;
    // AdapterNone is not kept as an answer: the next call probes again.
    if (generationCode.load() == AdapterNone)
        generationCode.store (engine->probeAdapter());
    return generationCode.load();
}

// Polls whatever `online` says, and leaves it as it was while the adapter answers: a poll pass
// running meanwhile never sees an adapter online that it has not linked.
std::optional<float> Adapter::readWiredPotentiometerAfterLoad (int polls)
{
    // Starts true, so with `polls` at 0 the fields are read as they stand; the first unanswered
    // ping ends the loop.
    bool answered = true;
    for (int i = 0; i < polls && answered; ++i)
        answered = pingAndParse();
    if (! answered)
    {
        // An adapter that does not answer has no knob to read.
        online.store (false);
        resetRemoteFields();
    }
    std::optional<float> level;
    if (hasWiredPotentiometer())
        level = potentiometerLevelDb();
    return level;
}

// Can only take the adapter offline; when the transport returns, connect() must set `online`
// again.
bool Adapter::isUsbLinkUp()
{
    if (engine == nullptr || ! engine->isUsbConnected())
        online.store (false);
    return online.load();
}

// Goes by the model text, whereas displayName() goes by the probed generation.
juce::String Adapter::modelName() const
{
    return ModelCatalogue::isReferenceController (model.get()) ? juce::String (kReferenceControllerKind) : kind.get();
}

juce::String Adapter::displayName()
{
    if (isReferenceController() && name.get() != kReferenceControllerName)
        name.set (kReferenceControllerName);
    return name.get();
}

juce::String Adapter::versionText()
{
    // An empty part keeps its blank, so the key always has at least three blanks.
    const juce::String key = model.get() + " " + type.get() + " " + hardwareVersion.get() + " " + microSwVersion.get();
    versionKey.set (key);
    return key;
}

Gen2UpdaterSeam* Adapter::firmwareUpdater()
{
    // Two threads asking first at the same time get the same updater. It stays the adapter's
    // property, and a factory set later does not replace it.
    std::lock_guard<std::mutex> lock (updaterCreationLock);
    if (updater == nullptr && updaterFactory != nullptr)
        updater = updaterFactory->createGen2();
    return updater.get();
}

int Adapter::firmwareStatus (juce::String& statusText)
{
    if (auto* u = firmwareUpdater())
        return u->getUpdateState (versionText(), statusText);
    return -1;
}

bool Adapter::updateFirmware (platform::ProgressReporter* window)
{
    auto* u = firmwareUpdater();
    if (u == nullptr)
        return false;

    juce::String statusText;
    const int state = u->getUpdateState (versionText(), statusText);
    // State -1 stops an online adapter only; an offline one goes on to the image lookup.
    if (state == -1 && online.load())
        return false;

    juce::String imageName (kNoImage);
    (void) u->lookupImage (versionText(), imageName);   // no image found: the name stays kNoImage

    // Preparing a busy updater would replace the stream of the upload that is running.
    if (u->isBusy())
        return false;
    if (! u->prepare (&networkAddress, imageName, engine, window))
        return false;
    return u->start() && ! u->hasFailed();
}

Z120UiSettings Adapter::currentGroupUiSettings() const
{
    // Loaded once into a local, so the pointer tested is the pointer used even if the link is
    // replaced meanwhile.
    if (auto* l = link.load())
        if (auto settings = l->activeGroupUiSettings())
            return *settings;
    return {};
}

void Adapter::setPosition (int x, int y, int z)
{
    // An x below -1 leaves all three coordinates as they were; -1 itself is stored.
    if (x < -1)
        return;
    zPos = z;
    xPos = x;
    yPos = y;
}

// sendChangeMessage only posts: the listeners run later, on the message thread.
void Adapter::notifyControllerStateChanged()
{
    if (auto* l = link.load())
        l->controllerStateChanged().sendChangeMessage();
}
