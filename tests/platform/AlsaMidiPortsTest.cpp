#include "platform/MidiPorts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace TAV_FILE_ID
{
namespace
{
namespace
{
struct NoListener : platform::MidiInputListener
{
    void handleIncomingMidi (const juce::MidiMessage&, const juce::String&) override { ++count; }
    int count = 0;
};

bool hasSequencer()
{
    struct stat info {};
    return ::stat ("/dev/snd/seq", &info) == 0;
}
} // namespace

// The machine's sequencer is listed as it is; without one there is nothing to list or open.
TEST (AlsaMidiPorts, ListsWhatTheSequencerHasAndOpensNoUnknownIdentifier)
{
    auto ports = platform::makeAlsaMidiPorts();
    const auto inputs = ports->inputs();
    const auto outputs = ports->outputs();
    if (! hasSequencer())
    {
        EXPECT_TRUE (inputs.empty());
        EXPECT_TRUE (outputs.empty());
    }
    for (const auto& entry : inputs)
        EXPECT_TRUE (entry.identifier.isNotEmpty()) << entry.name;

    NoListener listener;
    for (const char* unknown : { "", "999:99", "no such device" })
    {
        EXPECT_EQ (ports->openInput (unknown, listener), nullptr) << unknown;
        EXPECT_EQ (ports->openOutput (unknown), nullptr) << unknown;
    }
    EXPECT_EQ (listener.count, 0);
}
} // namespace
} // namespace TAV_FILE_ID
