/*
 * Runs the whole application inside the test process and answers questions about its state. The
 * setters leave their choices in the fixture, and startProgram hands them to a new application
 * object before initialise, so a change reaches the next start and not the running program. Both
 * startProgram and the destructor go through stopProgram, so a fixture has at most one program at
 * a time. The lookups answer null, 0 or an empty file when what they ask for is not there.
 */
#include "ProgramFixture.h"

#include "app/AppGlobals.h"
#include "app/HidBackendChoice.h"
#include "app/TAVv4Application.h"
#include "core/MainController.h"
#include "core/NodeListLock.h"
#include "core/SetupModel.h"
#include "node/NodeRecord.h"
#include "sim/SimHidBackend.h"
#include "sim/SimMidiPorts.h"
#include "sim/SimNetwork.h"
#include "sim/SimNetworkJson.h"
#include "sim/SimReferenceController.h"
#include "ui/common/ShellHost.h"

namespace apptest
{
namespace
{
constexpr int kSplashScreenMs = 100;

// The program owns its ports; these hand its calls on to the test's simulated ones.
class BorrowedMidiPorts : public platform::MidiPorts
{
public:
    explicit BorrowedMidiPorts (sim::SimMidiPorts& portsToUse) : ports (portsToUse) {}
    std::vector<platform::MidiDeviceEntry> inputs() override { return ports.inputs(); }
    std::vector<platform::MidiDeviceEntry> outputs() override { return ports.outputs(); }
    std::unique_ptr<platform::MidiInputPort> openInput (const juce::String& identifier,
                                                        platform::MidiInputListener& listener) override
    {
        return ports.openInput (identifier, listener);
    }
    std::unique_ptr<platform::MidiOutputPort> openOutput (const juce::String& identifier) override
    {
        return ports.openOutput (identifier);
    }

private:
    // Borrowed: the program deletes this wrapper with its other ports, while the simulated ports
    // stay with the test.
    sim::SimMidiPorts& ports;
};
} // namespace

ProgramFixture::ProgramFixture() = default;

ProgramFixture::~ProgramFixture()
{
    // Done in the destructor's body, while the members are still alive: the program shuts down
    // before the GUI, the folders and the pause scale go.
    stopProgram();
}

bool ProgramFixture::startOnTheStudioAtTheUsbPort (sim::SimNetworkDescription& studio, sim::SimHidBackend*& usb,
                                                  const bool& cableOutAtStart)
{
    studio = backendchoice::defaultSimulatedNetwork();
    // The factory stays in the fixture for later starts and holds all three by reference, so the
    // caller's variables must live as long as programs are started; do not pass a temporary for
    // the cable flag.
    useHardware ([&studio, &usb, &cableOutAtStart] {
        auto backend = sim::makeSimHidBackend (studio);
        // Read each time a backend is made, so a test can change its variable between two starts.
        if (cableOutAtStart)
            backend->unplug (sim::kSimAdapterPath);
        // The plain pointer is taken before ownership moves to the program; it is renewed with
        // each backend and is not valid after its program has gone.
        usb = backend.get();
        return std::unique_ptr<platform::HidBackend> (std::move (backend));
    });
    const bool started = startProgram ("");
    // The pointer is set by the factory, so, if passed in as null, it shows whether the program
    // asked for its hardware.
    EXPECT_NE (usb, nullptr) << "the program opened its USB port";
    return started && usb != nullptr;
}

bool ProgramFixture::startProgram (const juce::String& commandLine)
{
    stopProgram();
    application = std::make_unique<TAVv4Application>();
    application->splashScreenMs = kSplashScreenMs;
    // The pointer is copied into the factory, so a later useMidiPorts leaves this program's ports
    // alone.
    if (midiPorts != nullptr)
        application->makeMidiPorts = [ports = midiPorts] { return std::make_unique<BorrowedMidiPorts> (*ports); };
    if (hardware)
        application->makeHardwareBackend = hardware;
    if (companionPort != 0)
        application->companionPort = companionPort;
    application->initialise (commandLine);
    const bool up = application->getMainWindow() != nullptr && mainContent() != nullptr;
    EXPECT_TRUE (up) << "the program did not show its main window for: " << commandLine;
    return up;
}

void ProgramFixture::stopProgram()
{
    if (application == nullptr)
        return;
    // The order matters: shut down while the object is whole, then delete it, then put the signals
    // back.
    application->shutdown();
    application.reset();
    quitSignals.restore();
}

juce::Component* ProgramFixture::mainContent() const
{
    if (application == nullptr || application->getMainWindow() == nullptr)
        return nullptr;
    return application->getMainWindow()->getContentComponent();
}

juce::Component* ProgramFixture::currentPage() const
{
    auto* host = getMainComponent();
    return host != nullptr ? host->currentPage() : nullptr;
}

juce::File ProgramFixture::setupFilesFolder() const
{
    return mainController != nullptr ? juce::File (mainController->getSetupFilesFolder()) : juce::File();
}

std::shared_ptr<NodeRecord> ProgramFixture::nodeOf (uint32_t uniqueId)
{
    std::vector<std::shared_ptr<NodeRecord>> nodes;
    if (mainController != nullptr)
        (void) mainController->copyNodeList (nodes);
    // The unsigned id widens without a sign, so 0x80000000 is compared as 2147483648 and not as a
    // negative number.
    for (const auto& node : nodes)
        if (node->uniqueId() == (int64_t) uniqueId)
            return node;
    return nullptr;
}

int ProgramFixture::activeGroupOfTheSetup()
{
    if (mainController == nullptr)
        return 0;
    const std::lock_guard<NodeListLock> lock (mainController->nodeListMutex);
    const SetupModel* setup = mainController->getSetupModel();
    return setup != nullptr ? setup->getActiveGroupIndex() : 0;
}

int ProgramFixture::activeGroupOnTheReferenceController (sim::SimNetwork& studio)
{
    // Stays 0 when the device is missing or of another kind; both cases also fail the test.
    int active = 0;
    const bool found = studio.withDevice (studio.stateOf (0).uniqueId, [&active] (sim::SimDevice& device) {
        if (auto* controller = dynamic_cast<sim::SimReferenceController*> (&device))
            active = controller->group.active;
        else
            ADD_FAILURE() << "the studio's first device is no reference controller";
    });
    EXPECT_TRUE (found) << "the studio has no first device";
    return active;
}
} // namespace apptest
