#include "HidBackendChoice.h"

#include "platform/UsbAdapterIds.h"

namespace backendchoice
{
namespace
{
constexpr int kDefaultLatencyMicros = 1000;
constexpr int kDefaultAdapterGeneration = 6;
constexpr uint32_t kDefaultNodeIds[] = { 0x10A001, 0x10A002 };

bool listsAdapter (platform::HidBackend& backend)
{
    const platform::UsbAdapterIds ids;
    return ! backend.enumerate (ids.vendorId, ids.productId256).empty()
        || ! backend.enumerate (ids.vendorId, ids.productId65).empty();
}
} // namespace

Choice parseCommandLine (const juce::String& commandLine)
{
    juce::StringArray arguments;
    arguments.addTokens (commandLine, " ", "\"");
    Choice choice;
    for (auto argument : arguments)
    {
        argument = argument.unquoted();
        if (argument == "--simulate")
            choice = { Mode::simulated, {} };
        else if (argument == "--simulate=auto")
            choice = { Mode::automatic, {} };
        else if (argument.startsWith ("--simulate="))
            choice = { Mode::simulatedFile,
                       juce::File::getCurrentWorkingDirectory().getChildFile (argument.fromFirstOccurrenceOf ("=", false, false)) };
    }
    return choice;
}

sim::SimNetworkDescription defaultSimulatedNetwork()
{
    sim::SimNetworkDescription description;
    description.latencyMicros = kDefaultLatencyMicros;
    description.network = std::make_shared<sim::SimNetwork>();
    (void) description.network->addAdapter (kDefaultAdapterGeneration);
    for (uint32_t id : kDefaultNodeIds)
        (void) description.network->addNode (id, "V810A");
    return description;
}

bool loadNetwork (const Choice& choice, sim::SimNetworkDescription& network, juce::String& error)
{
    switch (choice.mode)
    {
        case Mode::hardware:
            return true;
        case Mode::simulated:
        case Mode::automatic:
            network = defaultSimulatedNetwork();
            return true;
        case Mode::simulatedFile:
            if (sim::loadSimNetworkFile (choice.file, network, error))
                return true;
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
    if (simulated != nullptr)
        *simulated = false;
    if (choice.mode == Mode::hardware)
        return makeHardware();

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
    return sim::makeSimHidBackend (network);
}
} // namespace backendchoice
