/*
 * Checks how the program chooses between a real USB stack and a simulated one. A command line
 * becomes a choice, loadNetwork turns that choice into a network description, and makeBackend
 * takes both plus a factory for the hardware stack, so the tests call them in that order. The
 * earlier tests look at the parsed choice, the description, the adapter path or the log. The last
 * three move the backend into a MainController, wait for the connection and poll by hand, then
 * look at recorded traffic, firmware states or the written setup file. The test keeps its own
 * description, so the simulated devices can still be inspected after the controller is gone.
 */
#include "app/HidBackendChoice.h"
#include "app/SimulatedFirmware.h"
#include "firmware/UpdaterFactory.h"
#include "core/MainController.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"
#include "platform/UsbAdapterIds.h"
#include "sim/SimReferenceController.h"
#include "sim/SimRoom.h"
#include "support/CapturedLog.h"
#include "support/ScopedPauseScale.h"
#include "support/TemporaryRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
// A hardware stack that lists what it is told to, or does not start.
class ScriptedBackend : public platform::HidBackend
{
public:
    // With startsUp false, init fails and nothing is listed, whatever the second argument says.
    ScriptedBackend (bool startsUp, uint16_t listed) : starts (startsUp), listedProductId (listed) {}
    bool init() override { return starts; }
    void exit() override {}
    std::vector<platform::HidDeviceInfo> enumerate (uint16_t vendorId, uint16_t productId) override
    {
        // Both ids have to match. A row that scripts 0x9999 therefore stands for a machine whose
        // stack starts but has no adapter, because adapterPath asks for the two adapter products
        // alone.
        if (! starts || productId != listedProductId || vendorId != platform::UsbAdapterIds().vendorId)
            return {};
        // The path is a marker: it differs from sim::kSimAdapterPath, which is how a test tells
        // which stack it was given.
        return { { vendorId, productId, "hw:adapter", L"HW" } };
    }
    std::unique_ptr<platform::HidDevice> openPath (const std::string&) override { return nullptr; }

private:
    bool starts;
    uint16_t listedProductId;
};

// The path under which the chosen backend lists the adapter, or "" when it lists none.
std::string adapterPath (platform::HidBackend& backend)
{
    const platform::UsbAdapterIds ids;
    // A stack that does not start gives the same "" as one that lists nothing.
    if (! backend.init())
        return {};
    // The 256-byte product is asked for first, so its path is the one returned if a stack lists
    // both. The first entry is enough, as the tests compare a single path.
    for (uint16_t product : { ids.productId256, ids.productId65 })
        if (const auto entries = backend.enumerate (ids.vendorId, product); ! entries.empty())
            return entries.front().path;
    return {};
}

// Looked up in the captured log as text, so a change to the program's wording has to be repeated
// here.
const char* const kFallbackLine = "No USB adapter found: using the simulated network.";
} // namespace

TEST (BackendChoice, CommandLineOptions)
{
    struct Row
    {
        const char* commandLine;
        backendchoice::Mode mode;
        const char* fileName;
        // Lets rows without a --cloud option leave the column out; they then expect a file with an
        // empty name.
        const char* cloudFileName = "";
    };
    // When --simulate is repeated the last one wins: auto followed by net.json gives
    // simulatedFile, and net.json followed by the bare option gives simulated. Quotes keep a file
    // name with a space in one piece, and "--simulated" must not be taken for "--simulate" with
    // something after it. The two options may come in either order.
    const Row rows[] = {
        { "", backendchoice::Mode::hardware, "" },
        { "X720", backendchoice::Mode::hardware, "" },
        { "--simulate", backendchoice::Mode::simulated, "" },
        { "--simulate=auto", backendchoice::Mode::automatic, "" },
        { "--simulate=net.json", backendchoice::Mode::simulatedFile, "net.json" },
        { "\"--simulate=my net.json\"", backendchoice::Mode::simulatedFile, "my net.json" },
        { "--simulate=auto --simulate=net.json", backendchoice::Mode::simulatedFile, "net.json" },
        { "--simulate=net.json --simulate", backendchoice::Mode::simulated, "" },
        { "--simulated", backendchoice::Mode::hardware, "" },
        { "--simulate=auto --cloud=/tmp/c/cloud.json", backendchoice::Mode::automatic, "", "cloud.json" },
        { "--cloud=a.json --simulate=net.json", backendchoice::Mode::simulatedFile, "net.json", "a.json" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.commandLine);
        const auto choice = backendchoice::parseCommandLine (row.commandLine);
        EXPECT_EQ (choice.mode, row.mode);
        // The file is compared just for rows that name one, so this test leaves open what the
        // other modes put there.
        if (*row.fileName != 0)
        {
            EXPECT_EQ (choice.file.getFileName(), row.fileName);
        }
        // Comparing the last path component keeps the rows independent of the working directory:
        // /tmp/c/cloud.json is expected as cloud.json.
        EXPECT_EQ (backendchoice::parseCloudSettings (row.commandLine).getFileName(), row.cloudFileName);
    }
}

TEST (BackendChoice, AutomaticKeepsAnAdapterAndElseTakesTheSimulatedNetwork)
{
    const platform::UsbAdapterIds ids;
    struct Row
    {
        const char* what;
        backendchoice::Mode mode;
        bool starts;
        uint16_t listed;
        // The path adapterPath should find: "hw:adapter" when the scripted stack was kept, the
        // simulator's path when it was replaced.
        const char* path;
        bool fallbackLogged;
    };
    // Automatic mode has two ways to fall back, a stack that lists no adapter and one that fails
    // init. The last two rows show the fixed modes: an explicit --simulate ignores an adapter that
    // is present, and no option keeps the hardware.
    const Row rows[] = {
        { "auto, adapter of 256-byte reports", backendchoice::Mode::automatic, true, ids.productId256, "hw:adapter", false },
        { "auto, adapter of 65-byte reports", backendchoice::Mode::automatic, true, ids.productId65, "hw:adapter", false },
        { "auto, nothing listed", backendchoice::Mode::automatic, true, 0x9999, sim::kSimAdapterPath, true },
        { "auto, init fails", backendchoice::Mode::automatic, false, ids.productId256, sim::kSimAdapterPath, true },
        { "--simulate with an adapter there", backendchoice::Mode::simulated, true, ids.productId256, sim::kSimAdapterPath, false },
        { "no option", backendchoice::Mode::hardware, true, ids.productId256, "hw:adapter", false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // A new log for each row, made before the backend, so a fallback line from an earlier row
        // cannot satisfy a later one.
        testsupport::CapturedLog log;
        backendchoice::Choice choice { row.mode, {} };
        sim::SimNetworkDescription network;
        juce::String error;
        // Has to succeed in hardware mode too, where the choice carries no file.
        ASSERT_TRUE (backendchoice::loadNetwork (choice, network, error)) << error;
        auto backend = backendchoice::makeBackend (choice, network, [&] {
            return std::make_unique<ScriptedBackend> (row.starts, row.listed);
        });
        ASSERT_NE (backend, nullptr);
        EXPECT_EQ (adapterPath (*backend), row.path);
        // Compared in both directions: the line must be missing when simulation was asked for
        // outright, since nothing fell back. Reading the log after adapterPath also catches a line
        // written during init or enumerate.
        EXPECT_EQ (log.has (kFallbackLine), row.fallbackLogged);
    }
}

TEST (BackendChoice, TheDefaultSimulatedNetworkIsAStudioInARoom)
{
    const auto network = backendchoice::defaultSimulatedNetwork();
    EXPECT_EQ (network.latencyMicros, 1000);
    ASSERT_NE (network.network, nullptr);
    // Device 0 is the reference controller and the other four are the loudspeakers in the table
    // below. This stops the test before device (0) is used on a network of another size.
    ASSERT_EQ (network.network->deviceCount(), 5u);

    // The pointer form of the cast gives null for another device type, which the next line reports
    // as a failure.
    auto* controller = dynamic_cast<sim::SimReferenceController*> (&network.network->device (0));
    ASSERT_NE (controller, nullptr);
    EXPECT_TRUE (controller->monitor.micPlugged);
    EXPECT_EQ (controller->monitor.micRms, 40.0);

    const auto room = network.network->room();
    ASSERT_NE (room, nullptr);
    const struct
    {
        uint32_t id;
        const char* model;
        double timeOfFlightMs, sensitivityDb;
        // roomModes is the number of peaks expected in the room entry, 0 or 1.
        size_t roomModes;
    } rows[] = { { 0x10A001, "V830A", 4.0, -18.0, 1 },
                 { 0x10A002, "V830A", 4.5, -22.0, 1 },
                 { 0x10A003, "V820A", 3.0, -2.0, 0 },
                 { 0x10B004, "T630A", 5.0, -12.0, 0 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.model);
        EXPECT_EQ (network.network->stateOfId (row.id).modelCode, row.model);
        // Checked before entry() is called. A failed ASSERT leaves the whole test, so the
        // remaining rows are not tried.
        ASSERT_TRUE (room->hasEntry (row.id));
        const auto entry = room->entry (row.id);
        EXPECT_EQ (entry.timeOfFlightMs, row.timeOfFlightMs);
        EXPECT_EQ (entry.sensitivityDb, row.sensitivityDb);
        // Guards the peaks[0] reads below, which would run past the end of an empty vector.
        ASSERT_EQ (entry.peaks.size(), row.roomModes);
        // Both V830A share one peak of 8 dB at 62.5 Hz with a Q of 5; the V820A and the T630A have
        // none. The comparisons are exact, so any change to the default values has to be made here
        // as well.
        if (row.roomModes == 1)
        {
            EXPECT_EQ (entry.peaks[0].frequencyHz, 62.5);
            EXPECT_EQ (entry.peaks[0].gainDb, 8.0);
            EXPECT_EQ (entry.peaks[0].q, 5.0);
        }
    }
}

TEST (BackendChoice, BadNetworkFilesAreRefusedWithTheirReason)
{
    // Picks a name that does not exist yet, so files left by another run cannot turn up as the
    // "missing" one.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tavnet", {});
    ASSERT_TRUE (folder.createDirectory());
    const struct
    {
        const char* what;
        const char* text;   // nullptr: no file
    } rows[] = {
        { "missing", nullptr },
        { "not JSON", "{ devices: " },
        { "duplicate ids", R"({ "devices": [ { "model": "V810A", "id": 5 }, { "model": "V810A", "id": 5 } ] })" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The row's label doubles as the file name. For "missing" the path is built but nothing is
        // written there.
        const juce::File file = folder.getChildFile (juce::String (row.what) + ".json");
        if (row.text != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (row.text));
        }
        sim::SimNetworkDescription network;
        juce::String error;
        // A refusal has two parts, the false result and a non-empty reason. The duplicate row is
        // well-formed JSON, so it must be refused for its content: id 5 appears twice.
        EXPECT_FALSE (backendchoice::loadNetwork ({ backendchoice::Mode::simulatedFile, file }, network, error));
        EXPECT_TRUE (error.isNotEmpty());
    }
    // The counterpart to the refusals: a loader that turned down every file would pass the loop
    // above but fail here.
    const juce::File good = folder.getChildFile ("good.json");
    ASSERT_TRUE (good.replaceWithText (R"({ "adapter": { "generation": 6 }, "devices": [ { "model": "V810A", "id": 7 } ] })"));
    sim::SimNetworkDescription network;
    juce::String error;
    EXPECT_TRUE (backendchoice::loadNetwork ({ backendchoice::Mode::simulatedFile, good }, network, error)) << error;
    (void) folder.deleteRecursively();
}

TEST (BackendChoice, TheSimulatedNetworkIsNamedAndItsDevicesListedInTheLog)
{
    const juce::File file = juce::File (TAV_FIXTURES_DIR).getChildFile ("sim-network-small.json");
    const struct
    {
        backendchoice::Choice choice;
        // For a network read from a file, the name expected in the log is the file's full path.
        juce::String name;
        std::vector<const char*> devices;
    } rows[] = {
        { { backendchoice::Mode::simulated, {} }, "the default simulated network",
          { "V830A, unique id 0x10A001", "V830A, unique id 0x10A002", "V820A, unique id 0x10A003",
            "T630A, unique id 0x10B004" } },
        { { backendchoice::Mode::automatic, {} }, "the default simulated network",
          { "V830A, unique id 0x10A001", "V830A, unique id 0x10A002", "V820A, unique id 0x10A003",
            "T630A, unique id 0x10B004" } },
        { { backendchoice::Mode::simulatedFile, file }, file.getFullPathName(),
          { "V810A, unique id 0x10A001", "T630A, unique id 0x10A002", "U740A, unique id 0x10B003" } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        testsupport::CapturedLog log;
        sim::SimNetworkDescription network;
        juce::String error;
        ASSERT_TRUE (backendchoice::loadNetwork (row.choice, network, error)) << error;
        // The factory yields no stack at all, so the automatic row also shows that a null result
        // leads to the simulated network.
        auto backend = backendchoice::makeBackend (row.choice, network, [] { return nullptr; });
        EXPECT_TRUE (log.has ("Simulated network: " + row.name)) << log.lines().joinIntoString ("\n");
        for (const char* device : row.devices)
        {
            EXPECT_TRUE (log.has (juce::String ("Simulated device: ") + device)) << device;
        }
    }
}

// The simulator the program runs on, polled for many passes: it answers (the devices come
// online) and keeps no record of what it was sent.
TEST (BackendChoice, TheProgramsSimulatorKeepsNoRecordOverManyPollPasses)
{
    // These helpers are declared ahead of the controller, so they are destroyed after it and cover
    // its whole life.
    testsupport::TemporaryRoot folders;
    testsupport::ScopedPauseScale noPauses;
    testsupport::CapturedLog log;
    juce::ScopedJuceInitialiser_GUI messageManager;

    const backendchoice::Choice choice { backendchoice::Mode::simulated, {} };
    sim::SimNetworkDescription network;
    juce::String error;
    ASSERT_TRUE (backendchoice::loadNetwork (choice, network, error)) << error;
    auto backend = backendchoice::makeBackend (choice, network, [] { return nullptr; });
    // Taken before the backend is moved away. The pointer does not own the stack, so it may be
    // used only while the controller below exists.
    auto* simulator = dynamic_cast<sim::SimHidBackend*> (backend.get());
    ASSERT_NE (simulator, nullptr);
    // This device belongs to the network, not to the backend, so it can still be read after the
    // controller is destroyed.
    auto* referenceController = dynamic_cast<sim::SimReferenceController*> (&network.network->device (0));
    ASSERT_NE (referenceController, nullptr);

    {
        MainController controller (std::move (backend));
        // The controller's thread is left stopped, so the polling passes are the ones this test
        // makes itself.
        controller.initialise ("5.1.1", MainController::ThreadStart::leaveStopped);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        // The connection is not there at once, so this looks again every millisecond for up to ten
        // seconds. The loop ends on either condition, and the ASSERT after it tells which one it
        // was.
        while (! controller.getEngine()->isUsbConnected() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        ASSERT_TRUE (controller.getEngine()->isUsbConnected());
        controller.pollNetwork();
        controller.setPower (true, "controller");
        // With the pass before the power command this makes 51, enough for a record that grew by
        // pass or by command to show in the checks below.
        for (int pass = 0; pass < 50; ++pass)
            controller.pollNetwork();

        std::vector<std::shared_ptr<NodeRecord>> nodes;
        int online = 0;
        for (const auto& node : controller.copyNodeList (nodes))
            online += node->online() ? 1 : 0;
        EXPECT_EQ (online, 4);   // the studio's four loudspeakers

        // The stack goes with the controller's engine.
        EXPECT_TRUE (simulator->writtenReports (sim::kSimAdapterPath).empty());
        EXPECT_TRUE (simulator->receivedFrames (sim::kSimAdapterPath).empty());
        EXPECT_TRUE (simulator->readTimeouts (sim::kSimAdapterPath).empty());
        EXPECT_TRUE (simulator->framingErrors (sim::kSimAdapterPath).empty());
    }

    // Read once the controller is gone, so anything sent while it shut down counts too. The four
    // nodes seen online show that the devices did answer, so empty records do not just mean an
    // idle network.
    EXPECT_EQ (network.network->logSize(), 0u);
    for (size_t i = 0; i < network.network->deviceCount(); ++i)
    {
        EXPECT_TRUE (network.network->stateOf (i).received.empty()) << "device " << i;
    }
    EXPECT_TRUE (referenceController->queries.empty());
    EXPECT_TRUE (referenceController->messages.empty());
}

// The studio offers a firmware update on the centre and the same build again on the two V830A
// and on the subwoofer.
TEST (BackendChoice, TheStudiosLoudspeakersCanBeGivenFirmware)
{
    testsupport::TemporaryRoot folders;
    testsupport::ScopedPauseScale noPauses;
    testsupport::CapturedLog log;
    juce::ScopedJuceInitialiser_GUI messageManager;
    // Installed by address, so it has to outlive the controller and be taken out again before this
    // test returns.
    firmware::UpdaterFactory updaters;
    FirmwareUpdaterFactory::install (&updaters);
    simulatedfirmware::install();

    const backendchoice::Choice choice { backendchoice::Mode::simulated, {} };
    sim::SimNetworkDescription network;
    juce::String error;
    ASSERT_TRUE (backendchoice::loadNetwork (choice, network, error)) << error;
    {
        MainController controller (backendchoice::makeBackend (choice, network, [] { return nullptr; }));
        controller.initialise ("5.1.1", MainController::ThreadStart::leaveStopped);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! controller.getEngine()->isUsbConnected() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        ASSERT_TRUE (controller.getEngine()->isUsbConnected());
        for (int pass = 0; pass < 10; ++pass)
            controller.pollNetwork();

        // Grouped by model because the two V830A cannot be told apart by name; their states are
        // collected in one vector.
        std::map<juce::String, std::vector<int>> statesByModel;
        std::vector<std::shared_ptr<NodeRecord>> nodes;
        for (const auto& node : controller.copyNodeList (nodes))
        {
            juce::String statusText;
            statesByModel[node->modelCode()].push_back (node->getFirmwareUpdateState (statusText));
        }
        // State 1 is the update offered on the centre, 0 the same build again. A model missing
        // from the list gives an empty vector through operator[], which fails the comparison.
        EXPECT_EQ (statesByModel["V820A"], std::vector<int> { 1 });
        // The extra parentheses keep the macro from splitting the braced list at its comma.
        EXPECT_EQ (statesByModel["V830A"], (std::vector<int> { 0, 0 }));
        EXPECT_EQ (statesByModel["T630A"], std::vector<int> { 0 }) << "the subwoofer too runs an image's build";
    }
    // Undone after the inner block, so the controller is destroyed while the images and the
    // factory are still installed.
    simulatedfirmware::uninstall();
    FirmwareUpdaterFactory::install (nullptr);
}

TEST (BackendChoice, TheStudiosSetupFileTypesEachDeviceAsItReportsItself)
{
    testsupport::TemporaryRoot folders;
    testsupport::ScopedPauseScale noPauses;
    testsupport::CapturedLog log;
    juce::ScopedJuceInitialiser_GUI messageManager;

    const backendchoice::Choice choice { backendchoice::Mode::simulated, {} };
    sim::SimNetworkDescription network;
    juce::String error;
    ASSERT_TRUE (backendchoice::loadNetwork (choice, network, error)) << error;
    const juce::File setupFile = folders.at ("Studio.rux");
    {
        MainController controller (backendchoice::makeBackend (choice, network, [] { return nullptr; }));
        controller.initialise ("5.1.1", MainController::ThreadStart::leaveStopped);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! controller.getEngine()->isUsbConnected() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        ASSERT_TRUE (controller.getEngine()->isUsbConnected());
        for (int pass = 0; pass < 10; ++pass)
            controller.pollNetwork();
        ASSERT_TRUE (controller.WriteSetup (setupFile.getFullPathName(), false));
    }

    // Each node block: "Model:<code>", a hyphen line, "Type:<ways>": the subwoofer is type 1
    // ("1" subwoofer, "2" two-way), as discovery types a T630A and as the device reports itself.
    juce::StringArray lines;
    // Read back as plain text, so the check rests on what was written to disk and not on the
    // controller's own state.
    setupFile.readLines (lines);
    std::map<juce::String, juce::StringArray> typesByModel;
    // The bound keeps lines[i + 2] inside the file; with fewer than three lines the loop does not
    // run. A "Model:T630A" at line i with "Type:1" at i + 2 adds "1" under "T630A".
    for (int i = 0; i + 2 < lines.size(); ++i)
        if (lines[i].startsWith ("Model:") && lines[i + 2].startsWith ("Type:"))
            typesByModel[lines[i].fromFirstOccurrenceOf ("Model:", false, false)].addIfNotAlreadyThere (
                lines[i + 2].fromFirstOccurrenceOf ("Type:", false, false));
    EXPECT_EQ (typesByModel["T630A"], juce::StringArray ("1"));
    // Repeated types are stored once, so the two V830A give a single "2". If they disagreed, the
    // array would hold two entries and the comparison would fail.
    EXPECT_EQ (typesByModel["V830A"], juce::StringArray ("2"));
    EXPECT_EQ (typesByModel["V820A"], juce::StringArray ("2"));
}
} // namespace
} // namespace TAV_FILE_ID
