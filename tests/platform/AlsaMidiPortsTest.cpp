#include "platform/MidiPorts.h"
#include "support/CapturedLog.h"

#include <alsa/asoundlib.h>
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
    testsupport::CapturedLog log;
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

// Without the sequencer's device node nothing asks ALSA: the standard error stays quiet, the
// log says it once however often the lists are asked, and the ports tell why.
TEST (AlsaMidiPorts, WithoutASequencerTheLogSaysItOnce)
{
    const juce::File missing ("/nonexistent-folder/snd/seq");
    testsupport::CapturedLog log;
    ::testing::internal::CaptureStderr();
    {
        auto ports = platform::makeAlsaMidiPortsFor (missing);
        NoListener listener;
        for (int pass = 0; pass < 3; ++pass)
        {
            EXPECT_TRUE (ports->inputs().empty());
            EXPECT_TRUE (ports->outputs().empty());
            EXPECT_EQ (ports->openInput ("20:0", listener), nullptr);
            EXPECT_EQ (ports->openOutput ("20:0"), nullptr);
        }
        EXPECT_EQ (ports->unavailableReason(), platform::kNoAlsaSequencerText);
    }
    EXPECT_EQ (::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ (log.count ("MIDI: the ALSA sequencer (" + missing.getFullPathName()
                          + ") is not available; no MIDI device can be listed or opened."),
               1)
        << log.lines().joinIntoString ("\n");
    EXPECT_EQ (log.lines().size(), 1);

    // The machine's own ports as the program makes them.
    if (! hasSequencer())
    {
        ::testing::internal::CaptureStderr();
        auto ports = platform::makeAlsaMidiPorts();
        for (int pass = 0; pass < 3; ++pass)
            EXPECT_TRUE (ports->inputs().empty());
        EXPECT_EQ (::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ (ports->unavailableReason(), platform::kNoAlsaSequencerText);
    }
}

// While the ports live, what ALSA itself reports goes to the log, not to the standard error.
TEST (AlsaMidiPorts, AlsaErrorsGoToTheLog)
{
    testsupport::CapturedLog log;
    auto ports = platform::makeAlsaMidiPorts();
    ::testing::internal::CaptureStderr();
    snd_seq_t* sequencer = nullptr;
    EXPECT_LT (snd_seq_open (&sequencer, "no-such-sequencer-definition", SND_SEQ_OPEN_DUPLEX, 0), 0);
    EXPECT_EQ (::testing::internal::GetCapturedStderr(), "");
    bool logged = false;
    for (const auto& line : log.lines())
        logged = logged || (line.startsWith ("ALSA: ") && line.contains ("no-such-sequencer-definition"));
    EXPECT_TRUE (logged) << log.lines().joinIntoString ("\n");
}
} // namespace
} // namespace TAV_FILE_ID
