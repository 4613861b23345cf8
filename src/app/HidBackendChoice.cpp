/*
 * Decides from the command line whether the program uses real USB adapters or a simulated network,
 * and creates the matching HID backend. parseCommandLine turns the arguments into a Choice,
 * loadNetwork fills the network description for it, and makeBackend takes both. The network
 * therefore has to be loaded before makeBackend runs, in automatic mode too, where it is used only
 * when no adapter is found. parseCloudSettings picks a separate argument from the same command
 * line, split by the same rules.
 */
#include "HidBackendChoice.h"

#include "platform/UsbAdapterIds.h"
#include "sim/SimReferenceController.h"
#include "sim/SimRoom.h"

#include <cstdio>
#include <vector>

namespace backendchoice
{
namespace
{
constexpr int kDefaultLatencyMicros = 1000;
constexpr int kDefaultAdapterGeneration = 6;
constexpr double kStudioMicrophoneLevelDb = 40.0;   // a quiet room: a fine level to measure at
// The studio's measurement microphone, whose files the calibration and Common pages load.
constexpr const char* kStudioMicrophoneSerial = "102030";

// The default network's studio: the devices and how each sounds at the listening position.
struct StudioDevice
{
    uint32_t uniqueId;
    const char* modelCode;
    sim::SimRoomEntry room;
    std::string versionReply;   // empty: the simulator's own
};

std::vector<StudioDevice> studioDevices()
{
    const sim::SimRoomEntry::Peak roomMode { 62.5, 8.0, 5.0 };
    // The loudspeakers run firmware the simulator has an image for: the centre an older build (an
    // update available), the others the image's own build (offered again).
    const std::string sameBuild = "T-2;M-V830A;S-1.12.1.5027;H-0.0.0;D-0004";
    return { { 0x10A001, "V830A", { 4.0, -18.0, { roomMode } }, sameBuild },                                  // left
             { 0x10A002, "V830A", { 4.5, -22.0, { roomMode } }, sameBuild },                                  // right
             { 0x10A003, "V820A", { 3.0, -2.0, {} }, "T-2;M-V820A;S-1.12.1.5000;H-0.2.0;D-0004" },   // centre
             { 0x10B004, "T630A", { 5.0, -12.0, {} }, "T-1;M-T630A;S-1.12.1.5027;H-0.0.0;D-0004" } };   // subwoofer
}

bool listsAdapter (platform::HidBackend& backend)
{
    // One listed product id is enough; the second enumeration runs only when the first finds
    // nothing.
    const platform::UsbAdapterIds ids;
    return ! backend.enumerate (ids.vendorId, ids.productId256).empty()
        || ! backend.enumerate (ids.vendorId, ids.productId65).empty();
}

juce::String uniqueIdText (uint32_t uniqueId)
{
    // The mask keeps 24 bits, so at most six digits follow the 0x: eight characters and the
    // terminator fit in the twelve.
    char text[12];
    std::snprintf (text, sizeof (text), "0x%06X", (unsigned) (uniqueId & 0xFFFFFF));
    return text;
}

// A text from a network file or its name, kept on one log line.
juce::String oneLine (std::string text)
{
    // Line breaks and other control characters become question marks. The cast matters where char
    // is signed: without it the bytes of a UTF-8 sequence would compare as negative and be
    // replaced too.
    for (auto& c : text)
        if ((unsigned char) c < 0x20 || c == 0x7F)
            c = '?';
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// Which simulated network runs and what is on it, so that a log tells one network from another.
void logSimulatedNetwork (const Choice& choice, const sim::SimNetworkDescription& network)
{
    const juce::String name = choice.mode == Mode::simulatedFile ? oneLine (choice.file.getFullPathName().toStdString())
                                                                 : juce::String ("the default simulated network");
    juce::Logger::writeToLog ("Simulated network: " + name);
    if (network.network == nullptr)
        return;
    for (size_t i = 0; i < network.network->deviceCount(); ++i)
    {
        const auto device = network.network->stateOf (i);
        juce::Logger::writeToLog ("Simulated device: " + oneLine (device.modelCode) + ", unique id "
                                  + uniqueIdText (device.uniqueId));
    }
}
} // namespace

namespace
{
juce::StringArray commandLineArguments (const juce::String& commandLine)
{
    juce::StringArray arguments;
    // Blanks inside double quotes do not split, and the quotes stay on the token until unquoted
    // removes them. An argument quoted as a whole, such as "--simulate=my net.json", arrives in
    // one piece.
    arguments.addTokens (commandLine, " ", "\"");
    for (auto& argument : arguments)
        argument = argument.unquoted();
    return arguments;
}

juce::File namedFile (const juce::String& argument)
{
    // A relative path is resolved against the current directory, an absolute one is taken as it
    // is. Only the first equals sign separates, so --cloud=a=b.json names a=b.json.
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument.fromFirstOccurrenceOf ("=", false, false));
}
} // namespace

Choice parseCommandLine (const juce::String& commandLine)
{
    Choice choice;
    for (const auto& argument : commandLineArguments (commandLine))
    {
        // The exact forms are tested before the prefix, otherwise --simulate=auto would name a
        // file called auto. Of several such arguments the last one wins, and unknown arguments are
        // passed over.
        if (argument == "--simulate")
            choice = { Mode::simulated, {} };
        else if (argument == "--simulate=auto")
            choice = { Mode::automatic, {} };
        else if (argument.startsWith ("--simulate="))
            choice = { Mode::simulatedFile, namedFile (argument) };
    }
    return choice;
}

juce::File parseCloudSettings (const juce::String& commandLine)
{
    juce::File settings;
    // The last --cloud= argument wins; without one the returned File is empty.
    for (const auto& argument : commandLineArguments (commandLine))
        if (argument.startsWith ("--cloud="))
            settings = namedFile (argument);
    return settings;
}

sim::SimNetworkDescription defaultSimulatedNetwork()
{
    sim::SimNetworkDescription description;
    description.latencyMicros = kDefaultLatencyMicros;
    description.network = std::make_shared<sim::SimNetwork>();
    (void) description.network->addAdapter (kDefaultAdapterGeneration);
    auto room = std::make_shared<sim::SimRoom>();
    description.network->setRoom (room);
    // The pointer form of the cast gives null when device 0 is of another type, and the microphone
    // is then left out.
    if (auto* controller = dynamic_cast<sim::SimReferenceController*> (&description.network->device (0)))
        sim::plugMeasurementMicrophone (*description.network, *controller, kStudioMicrophoneLevelDb, kStudioMicrophoneSerial);
    for (const auto& device : studioDevices())
    {
        (void) description.network->addNode (device.uniqueId, device.modelCode);
        // An empty reply keeps the version text the simulator gave the node. Otherwise the node is
        // looked up by its unique id, so it has to be added first.
        if (! device.versionReply.empty())
            if (auto* added = description.network->findDevice (device.uniqueId))
                added->state.versionText = device.versionReply;
        // The room entry is filed under the node's unique id, which ties the sound to the device.
        room->setEntry (device.uniqueId, device.room);
    }
    return description;
}

bool loadNetwork (const Choice& choice, sim::SimNetworkDescription& network, juce::String& error)
{
    switch (choice.mode)
    {
        // Real hardware needs no description, so the caller's network is left untouched.
        case Mode::hardware:
            return true;
        case Mode::simulated:
        case Mode::automatic:
            // Automatic mode prepares the default network in advance, since makeBackend loads
            // nothing itself when it falls back to simulation.
            network = defaultSimulatedNetwork();
            return true;
        case Mode::simulatedFile:
            if (sim::loadSimNetworkFile (choice.file, network, error))
                return true;
            // The path is put in front of the message only when the file exists; for a missing
            // file the loader's own message stands alone.
            if (choice.file.existsAsFile())
                error = choice.file.getFullPathName() + ": " + error;
            return false;
    }
    return false;
}

std::unique_ptr<platform::HidBackend> makeBackend (const Choice& choice, const sim::SimNetworkDescription& network,
                                                   const std::function<std::unique_ptr<platform::HidBackend>()>& makeHardware,
                                                   bool* simulated)
{
    // Cleared first, so that both returns of a hardware backend report false; the caller may pass
    // null when it does not need the answer.
    if (simulated != nullptr)
        *simulated = false;
    // Returned without a call to init, whereas the hardware backend that automatic mode returns
    // has already been initialised.
    if (choice.mode == Mode::hardware)
        return makeHardware();

    // Hardware is kept only if it can be made, initialises and lists an adapter. Failing at one of
    // these falls through to the simulated network, and the probed backend is destroyed at the end
    // of its block, before the simulated one is made.
    if (choice.mode == Mode::automatic)
    {
        auto hardware = makeHardware();
        if (hardware != nullptr)
        {
            if (hardware->init())
            {
                if (listsAdapter (*hardware))
                    return hardware;
            }
            else
            {
                hardware->exit();
            }
        }
        juce::Logger::writeToLog ("No USB adapter found: using the simulated network.");
    }
    if (simulated != nullptr)
        *simulated = true;
    logSimulatedNetwork (choice, network);
    // Nothing reads the simulator's records in the program: kept, they would grow for as long as it runs.
    if (network.network != nullptr)
        network.network->setRecording (false);
    auto backend = sim::makeSimHidBackend (network);
    backend->setRecording (false);
    return backend;
}
} // namespace backendchoice
