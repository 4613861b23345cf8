/*
 * Covers how an adapter is connected, polled and identified, and how it hands a firmware update to
 * an updater. The connection tests compare the exact frames of each step, since what is read
 * depends on the generation of the device and on what the adapter already knows. The poll tests
 * show which values a lost device resets. Tests that need no device use a bare Adapter for its
 * names, position, records and group settings. The firmware tests replace the updater with one
 * that records its calls, so the order of state check, image lookup, preparation and start can be
 * compared.
 */
#include "AdapterTestSupport.h"

#include "support/RecordingUpdaters.h"

namespace TAV_FILE_ID
{
namespace
{
using namespace adaptertest;
using Frames = std::vector<std::string>;

namespace
{
class AdapterConnection : public AdapterFixture
{
};

// Connecting gives up after four pings. The generation is never asked for, so its code stays 0.
TEST_F (AdapterConnection, NothingAtAddressOneIsPingedFourTimesAndStaysOffline)
{
    auto adapter = newAdapter();
    adapter->connect (true);
    EXPECT_EQ (frames(), Frames ({ "01 08", "01 08", "01 08", "01 08" }));
    EXPECT_FALSE (adapter->online.load());
    EXPECT_EQ (adapter->generationCode.load(), 0);
}

// A first connect with false reads everything, yet leaves the adapter offline. The second connect
// no longer asks for the generation (01 22), which is known by then, nor for the microphone serial
// number (01 51 82).
TEST_F (AdapterConnection, UsbAdapterIsReadOfflineThenBroughtOnline)
{
    for (const int generation : { 4, 5 })
    {
        SCOPED_TRACE (generation);
        // Each generation gets its own network, so the second starts with an empty log and one
        // device. The adapter is declared after the rig and is therefore destroyed first, while
        // the engine it points to still exists.
        sim::SimNetworkRig ownRig;
        ASSERT_TRUE (ownRig.connect());
        auto state = sim::makeAdapterState (generation);
        state.versionText = usbAdapterVersion();
        ownRig.network().addDevice (sim::makeSimDevice (state, {}));
        Adapter adapter;
        adapter.setEngine (&ownRig.engine());

        adapter.connect (false);
        EXPECT_EQ (ownRig.network().plainLog(), Frames ({ "01 08", "01 22", "01 39", "01 19 01", "01 51 82" }));
        EXPECT_FALSE (adapter.online.load());
        EXPECT_EQ (adapter.generationCode.load(), generation);

        ownRig.network().clearLog();
        adapter.connect (true);
        EXPECT_EQ (ownRig.network().plainLog(), Frames ({ "01 08", "01 39", "01 19 01" }))
            << "an offline adapter keeps its microphone serial number";
        EXPECT_TRUE (adapter.online.load());

        EXPECT_EQ (adapter.model.get(), "Z105");
        EXPECT_EQ (adapter.type.get(), "0");
        EXPECT_EQ (adapter.hardwareVersion.get(), "2");
        EXPECT_EQ (adapter.microSwVersion.get(), "1.2.0.3100");
        EXPECT_EQ (adapter.dspSwVersion.get(), "3100") << "the build number of the software version";
        EXPECT_EQ (adapter.barcode.get(), "Z105-000123");
        EXPECT_EQ (adapter.microphoneSerial.get(), "M12345");
    }
}

// The reads stop at the first failure, and the adapter stays offline. The barcode is read last, so
// in every row the old one remains.
TEST_F (AdapterConnection, FailedReadsLeaveTheUsbAdapterOffline)
{
    struct Row
    {
        const char* what;
        uint8_t command;             // refused command, 0 for none
        std::string versionText;
        Frames sent;
    };
    const Row rows[] = {
        { "version refused", 0x39, usbAdapterVersion(), { "01 08", "01 39" } },
        { "barcode refused", 0x19, usbAdapterVersion(), { "01 08", "01 39", "01 19 01" } },
        { "version reply too short to name a model", 0, "T-0;M-Z", { "01 08", "01 39" } },
    };
    addUsbAdapter();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto adapter = onlineAdapter();
        // Removes the model the successful connect had read, so a version reply that names none
        // cannot pass on the old value.
        adapter->model.set ("");
        adapter->barcode.set ("kept");
        // Changed only after onlineAdapter, which needs a complete version text to connect.
        network().findDevice (adapterId)->state.versionText = row.versionText;
        if (row.command != 0)
            setFault (row.command, sim::SimFault::refusal());

        adapter->connect (true);
        EXPECT_FALSE (adapter->online.load());
        EXPECT_EQ (frames(), row.sent);
        EXPECT_EQ (adapter->barcode.get(), "kept");
        network().clearFaults();
        // The device is shared by the rows, so the next onlineAdapter needs the full version text
        // back.
        network().findDevice (adapterId)->state.versionText = usbAdapterVersion();
    }
}

// Connecting with false stops after the ping and the generation request; a USB adapter would go on
// to its version and barcode. The model, type and hardware version checked below are fixed texts
// for this generation.
TEST_F (AdapterConnection, ReferenceControllerGetsFixedTextsAndNoVersionReadWhenOffline)
{
    addReferenceController();
    auto adapter = newAdapter();
    adapter->connect (false);
    EXPECT_FALSE (adapter->online.load());
    EXPECT_EQ (frames(), Frames ({ "01 08", "01 22" }));

    adapter->connect (true);
    EXPECT_TRUE (adapter->online.load());
    EXPECT_EQ (adapter->generationCode.load(), 6);
    EXPECT_EQ (adapter->model.get(), "Z120A");
    EXPECT_EQ (adapter->type.get(), "0");
    EXPECT_EQ (adapter->hardwareVersion.get(), "1000");
    EXPECT_EQ (adapter->modelName(), "Z120");
    EXPECT_EQ (adapter->displayName(), "Hovrin Z120");
    EXPECT_EQ (adapter->name.get(), "Hovrin Z120");
}

// The first call pings the device and asks for its generation. The answer is kept, so the second
// call sends nothing. Without an engine the result is 0.
TEST_F (AdapterConnection, GenerationIsProbedOnlyWhileUnknown)
{
    Adapter withoutEngine;
    EXPECT_EQ (withoutEngine.generation(), 0);

    addUsbAdapter (5);
    auto adapter = newAdapter();
    EXPECT_EQ (adapter->generation(), 5);
    EXPECT_EQ (frames(), Frames ({ "01 08", "01 22" }));
    network().clearLog();
    EXPECT_EQ (adapter->generation(), 5);
    EXPECT_TRUE (frames().empty());
}

// The check is more than a question: when it finds no link it also clears the online flag, which a
// new adapter starts with set.
TEST_F (AdapterConnection, UsbLinkCheckTakesTheAdapterOffline)
{
    Adapter withoutEngine;
    EXPECT_TRUE (withoutEngine.online.load()) << "online from construction until connected";
    EXPECT_FALSE (withoutEngine.isUsbLinkUp());
    EXPECT_FALSE (withoutEngine.online.load());

    addUsbAdapter();
    auto adapter = onlineAdapter();
    EXPECT_TRUE (adapter->isUsbLinkUp());
}

class AdapterPoll : public AdapterFixture
{
};

// The poll succeeds without any traffic, so for this device its result does not prove that it
// still answers.
TEST_F (AdapterPoll, ReferenceControllerIsNotPinged)
{
    addReferenceController();
    auto adapter = onlineAdapter();
    EXPECT_TRUE (adapter->poll());
    EXPECT_TRUE (frames().empty());
}

// One refused ping is repeated before the device counts as lost. A successful poll also reads the
// name from the device again, which replaces the "Desk" set here.
TEST_F (AdapterPoll, AnswerOnTheSecondTryCounts)
{
    addUsbAdapter();
    auto adapter = onlineAdapter();
    adapter->name.set ("Desk");
    setFault (0x08, sim::SimFault::refusal (1));
    EXPECT_TRUE (adapter->poll());
    EXPECT_TRUE (adapter->online.load());
    EXPECT_EQ (adapter->name.get(), "TAV Adapter");
    EXPECT_EQ (frames(), Frames ({ "01 08", "01 08", "01 08" })) << "ping, its retry, and the parse's probe";
}

// Two failed pings, whether refused or unanswered, take the adapter offline and reset what it last
// reported. A busy adapter ends the same way without sending a ping at all.
TEST_F (AdapterPoll, NoAnswerOrBusyResetsTheRemoteFields)
{
    struct Row
    {
        const char* what;
        sim::SimFault fault;
        bool busy;
        size_t pings;
    };
    const Row rows[] = {
        { "two refusals", sim::SimFault::refusal (2), false, 2 },
        { "two silences", sim::SimFault::silence (2), false, 2 },
        { "busy", {}, true, 0 },
    };
    addUsbAdapter();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto adapter = onlineAdapter();
        // Every field gets a value different from its reset value, so a field that is not reset
        // shows up below: the potentiometer level, for example, must go from -200 to -1400.
        adapter->wiredPotentiometerCount = 4;
        adapter->microphonePresent = 1;
        adapter->volumeStep = 3;
        adapter->muteRequest = 1;
        adapter->potentiometerLevel = -200;
        adapter->microphoneRmsRaw = 5000;
        adapter->microphonePeakRaw = 6000;
        adapter->volumeKeyRepeats = 5;
        adapter->keyCodeCount = 7;
        adapter->groupStep = -1;
        adapter->keyPending = true;
        adapter->busy = row.busy;
        setFault (0x08, row.fault);

        EXPECT_FALSE (adapter->poll());
        EXPECT_EQ (frames().size(), row.pings);
        EXPECT_FALSE (adapter->online.load());
        EXPECT_EQ (adapter->wiredPotentiometerCount.load(), 0);
        EXPECT_EQ (adapter->microphonePresent.load(), 0);
        EXPECT_EQ (adapter->volumeStep.load(), 0);
        EXPECT_EQ (adapter->muteRequest.load(), 0);
        EXPECT_EQ (adapter->potentiometerLevel.load(), -1400);
        EXPECT_EQ (adapter->microphoneRmsRaw.load(), -120);
        EXPECT_EQ (adapter->microphonePeakRaw.load(), -120);
        EXPECT_EQ (adapter->volumeKeyRepeats.load(), 0);
        // The key count, the group step and the pending key are not part of the reset and keep
        // their values.
        EXPECT_EQ (adapter->keyCodeCount.load(), 7);
        EXPECT_EQ (adapter->groupStep.load(), -1);
        EXPECT_TRUE (adapter->keyPending.load());
        network().clearFaults();
        network().clearLog();
    }
}

// The model code must match exactly, including case and trailing blanks. Any other model falls
// back to the kind, which is why an empty model with the kind "Z120" also gives Z120.
TEST (AdapterNames, ModelNameIsZ120OnlyForTheExactModelCode)
{
    struct Row
    {
        const char* model;
        const char* kind;
        const char* expected;
    };
    const Row rows[] = {
        { "Z120A", "adapter", "Z120" }, { "Z120", "adapter", "adapter" }, { "z120a", "adapter", "adapter" },
        { "Z120A ", "adapter", "adapter" }, { "", "Z120", "Z120" }, { "Z105", "adapter", "adapter" },
    };
    for (const auto& row : rows)
    {
        Adapter adapter;
        adapter.model.set (row.model);
        adapter.setKind (row.kind);
        EXPECT_EQ (adapter.modelName(), row.expected) << "'" << row.model << "'";
    }
}

// The four parts are joined by single blanks even if one is empty, hence the two blanks in a row
// where the type is missing. The same text is held in versionKey, which the firmware tests see
// passed to the updater.
TEST (AdapterNames, VersionTextKeepsEmptyParts)
{
    Adapter adapter;
    adapter.model.set ("Z105");
    adapter.type.set ("");
    adapter.hardwareVersion.set ("2");
    adapter.microSwVersion.set ("1.2.0.3100");
    EXPECT_EQ (adapter.versionText(), "Z105  2 1.2.0.3100");
    EXPECT_EQ (adapter.versionKey.get(), "Z105  2 1.2.0.3100");
}

// The name applies before any generation is known as well as for a USB generation. Unlike the
// reference controller, it is not replaced by a fixed text.
TEST (AdapterNames, DisplayNameOfAUsbAdapterIsItsName)
{
    Adapter adapter;
    EXPECT_EQ (adapter.displayName(), "TAV Adapter");
    adapter.name.set ("Desk");
    adapter.generationCode = 4;
    EXPECT_EQ (adapter.displayName(), "Desk");
}

// An x of -2 drops the whole call: y and z also keep their initial -1 and 1. An x of -1 is still
// accepted, and then all three values are stored.
TEST (AdapterPosition, BelowMinusOneIsIgnored)
{
    struct Row
    {
        int x, y, z;
        int expectedX, expectedY, expectedZ;
    };
    const Row rows[] = { { -2, 5, 0, -1, -1, 1 }, { -1, 7, 0, -1, 7, 0 }, { 3, 4, 0, 3, 4, 0 } };
    for (const auto& row : rows)
    {
        Adapter adapter;
        adapter.setPosition (row.x, row.y, row.z);
        EXPECT_EQ (adapter.xPos, row.expectedX) << row.x;
        EXPECT_EQ (adapter.yPos, row.expectedY) << row.x;
        EXPECT_EQ (adapter.zPos, row.expectedZ) << row.x;
    }
}

// The defaults apply both without a link and with a link that has no active group. Once a group is
// active, all three values come from it.
TEST (AdapterGroupUi, ComesFromTheActiveGroupOrIsTheDefault)
{
    Adapter adapter;
    const auto defaults = adapter.currentGroupUiSettings();
    EXPECT_EQ (defaults.ledBr, 100);
    EXPECT_EQ (defaults.screenSaverT, 30);
    EXPECT_FALSE (defaults.ledSync);

    FakeControllerLink link;
    adapter.setControllerLink (&link);
    EXPECT_EQ (adapter.currentGroupUiSettings().ledBr, 100) << "a link without an active group";

    link.activeUi = Z120UiSettings { 40, 12, true };
    const auto active = adapter.currentGroupUiSettings();
    EXPECT_EQ (active.ledBr, 40);
    EXPECT_EQ (active.screenSaverT, 12);
    EXPECT_TRUE (active.ledSync);
}

// The settings are edited as a copy and reach the adapter only through setVolume. This works
// without an engine, and the connector record is not affected.
TEST (AdapterRecords, VolumeIsStoredAndCopied)
{
    Adapter adapter;
    auto settings = adapter.volumeSettings();
    EXPECT_EQ (settings.start, -60.0);
    settings.start = -20.0;
    settings.mute = true;
    adapter.setVolume (settings, false);
    EXPECT_EQ (adapter.volumeSettings().start, -20.0);
    EXPECT_TRUE (adapter.volumeSettings().mute);
    EXPECT_EQ (adapter.connectorSettings().in, "USB_AUDIO");
}

// ---- firmware ----

platform::ProgressReporter* const kWindow = reinterpret_cast<platform::ProgressReporter*> (0x1000);
// The version text of the simulated adapter, in the brackets that the recording updater puts
// around it in its log.
const std::string kVersionKey = "[Z105 0 2 1.2.0.3100]";

class AdapterFirmware : public AdapterFixture
{
protected:
    void SetUp() override
    {
        AdapterFixture::SetUp();
        addUsbAdapter();
        adapter = onlineAdapter();
        adapter->setFirmwareUpdaterFactory (&factory);
    }

    // Declared before the adapter, so it is destroyed after it: the adapter keeps a pointer to the
    // factory.
    RecordingFactory factory;
    std::unique_ptr<Adapter> adapter;
};

// The second query asks the same updater again, so only one is created. Entry 0 of the log is that
// creation, and entry 1 is the first state request.
TEST_F (AdapterFirmware, StatusComesFromTheUpdaterMadeOnce)
{
    // Has to be set before the first status request, since that is when the updater is made.
    factory.configureGen2 = [] (RecordingGen2Updater& u) { u.stateText = "Update available."; };
    juce::String status;
    EXPECT_EQ (adapter->firmwareStatus (status), 1);
    EXPECT_EQ (status, "Update available.");
    EXPECT_EQ (adapter->firmwareStatus (status), 1);
    EXPECT_EQ (factory.log.created, 1);
    EXPECT_EQ (factory.log.calls[1], "getUpdateState " + kVersionKey);
}

// While the adapter is online, the state "Not found." ends the update right after the state
// request: no image is looked up and nothing is prepared.
TEST_F (AdapterFirmware, NoImageKnownWhileOnlineDoesNothing)
{
    factory.configureGen2 = [] (RecordingGen2Updater& u) { u.stateText = "Not found."; };
    EXPECT_FALSE (adapter->updateFirmware (kWindow));
    EXPECT_EQ (factory.log.calls, std::vector<std::string> ({ "createGen2", "getUpdateState " + kVersionKey }));
}

// Offline, the same state does not stop the update. The text "Not available" goes into the lookup,
// comes out again as the image to prepare, and the updater is started.
TEST_F (AdapterFirmware, OfflineItPreparesWhateverTheStateAndStarts)
{
    factory.configureGen2 = [] (RecordingGen2Updater& u) {
        u.stateText = "Not found.";
        u.imageFound = "";
    };
    adapter->connect (false);
    ASSERT_FALSE (adapter->online.load());

    EXPECT_TRUE (adapter->updateFirmware (kWindow));
    EXPECT_EQ (factory.log.calls,
               std::vector<std::string> ({ "createGen2", "getUpdateState " + kVersionKey,
                                           "lookupImage " + kVersionKey + " Not available", "isBusy",
                                           "prepare 1 Not available window", "start" }));
    // The updater holds a pointer to the adapter's own address field, not a copy, so the adapter
    // has to outlive its use.
    EXPECT_EQ (factory.gen2->keptAddress, &adapter->networkAddress);
}

// The busy check comes before the preparation, and a failed preparation prevents the start. The
// last recorded call shows where each row stopped.
TEST_F (AdapterFirmware, RefusedPreparationOrBusyUpdaterStopsTheUpdate)
{
    struct Row
    {
        const char* what;
        bool busy, prepares;
        const char* lastCall;
    };
    const Row rows[] = { { "prepare fails", false, false, "prepare 1 gen2_image.bin window" }, { "busy", true, true, "isBusy" } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        RecordingFactory own;
        own.configureGen2 = [&row] (RecordingGen2Updater& u) {
            u.busy = row.busy;
            u.prepares = row.prepares;
            u.stateText = "Update available.";
        };
        // Never connected, so despite the variable's name its online flag is still set. The state
        // "Update available." is what carries the update past the state check.
        Adapter offline;
        offline.setFirmwareUpdaterFactory (&own);
        EXPECT_FALSE (offline.updateFirmware (kWindow));
        EXPECT_EQ (own.log.calls.back(), row.lastCall);
    }
}

// The assertion comes first because an installed factory would supply an updater and make the rest
// meaningless. Without one, the status is -1 and the caller's text is left alone.
TEST (AdapterFirmwareWithoutFactory, NoUpdaterNoUpdate)
{
    ASSERT_EQ (FirmwareUpdaterFactory::installed(), nullptr);
    Adapter adapter;
    juce::String status = "unchanged";
    EXPECT_EQ (adapter.firmwareStatus (status), -1);
    EXPECT_EQ (status, "unchanged");
    EXPECT_EQ (adapter.firmwareUpdater(), nullptr);
    // Offline is the case in which the updater's state would not matter, yet without an updater
    // the update still fails.
    adapter.online = false;
    EXPECT_FALSE (adapter.updateFirmware (kWindow));
}
} // namespace
} // namespace
} // namespace TAV_FILE_ID
