// The frames of the phase alignment (Syncora): the alignment signal of a subwoofer and its partner
// loudspeaker, started together by one adapter command, or one operating-mode frame for older
// adapter firmware. What the bytes mean inside the devices is the devices' business; these are
// the bytes they take.
#include "GroupRecord.h"

#include "devices/ModelCatalogue.h"
#include "hnet/Encoders.h"
#include "hnet/OperatingModeFrames.h"
#include "hnet/hovHNetEngine.h"
#include "node/NodeRecord.h"

#include <optional>
#include <vector>

namespace
{
using Frame = std::vector<uint8_t>;

// The adapter's command that starts two embedded frames together: its bytes after the command
// byte, then each frame with its length.
constexpr uint8_t kAlignmentCommandHeader[] { 0x05, 0x0B, 0x00, 0x00, 0x0F, 0xA0 };

// The tail of the second-generation alignment-signal frame, after the crossover word.
constexpr uint8_t kAlignmentTail[] { 0x00, 0x02, 0xDA };
constexpr uint8_t kAlignmentLevelByte = 0x16;

// The first-generation loudspeaker's alignment tone at -29 dB (Q23 of 10^-1.45).
constexpr double kGen1ToneLevelDb = -29.0;

void appendWord24 (Frame& frame, uint32_t word)
{
    frame.push_back ((uint8_t) (word >> 16));
    frame.push_back ((uint8_t) (word >> 8));
    frame.push_back ((uint8_t) word);
}

// The plain bytes an encoder built (address, command, payload).
Frame builtBytes (const HNetMessage& message)
{
    return Frame (message.tx.data.begin(), message.tx.data.begin() + message.tx.position);
}

// [a 05 08 8C 00 00 00 00 16 xo(3) 00 02 DA]: a second-generation device plays the alignment signal.
Frame gen2AlignmentFrame (int address, int crossover)
{
    Frame frame { (uint8_t) address, toByte (HNetCommand::OperatingMode), 0x08, 0x8C, 0x00, 0x00, 0x00, 0x00,
                  kAlignmentLevelByte };
    appendWord24 (frame, (uint32_t) crossover & 0xFFFFFFu);
    frame.insert (frame.end(), std::begin (kAlignmentTail), std::end (kAlignmentTail));
    return frame;
}

// [a 05 00 80 00 63 L(3) F(3)]: a first-generation loudspeaker's tone at the crossover frequency.
Frame gen1AlignmentFrame (int address, int crossover)
{
    Frame frame { (uint8_t) address, toByte (HNetCommand::OperatingMode), 0x00, 0x80, 0x00, 0x63 };
    appendWord24 (frame, hnet::Q23 (kGen1ToneLevelDb));
    appendWord24 (frame, hnet::F24 (crossover, hnet::kF24ScaleGen1));
    return frame;
}

bool isFirstGenerationLoudspeaker (const juce::String& className)
{
    return className == ModelCatalogue::kTwowayGen1 || className == ModelCatalogue::kThreewayGen1
           || className == ModelCatalogue::kThreewayGen1_1;
}

// The subwoofer's frame; none for a class without one.
std::optional<Frame> subwooferFrame (const juce::String& className, int address, int crossover)
{
    if (className == ModelCatalogue::kSubwooferGen2)
        return gen2AlignmentFrame (address, crossover);
    if (className == ModelCatalogue::kSubwooferGen1)
    {
        // The class's own operating-mode frame: tone, woofer and middle, level 46, at the crossover.
        const hnet::OperatingModeInputs inputs { false, false, false, true, false, false, false, true, true, 46,
                                                 crossover };
        HNetMessage scratch;
        hnet::encodeTeSubwooferMode (scratch, (uint8_t) address, inputs);
        return builtBytes (scratch);
    }
    return std::nullopt;
}

void appendWithCrc (Frame& command, const Frame& frame)
{
    const uint16_t crc = hnetCrc16 (frame.data(), frame.size());
    command.push_back ((uint8_t) (frame.size() + 2));
    command.insert (command.end(), frame.begin(), frame.end());
    command.push_back ((uint8_t) (crc >> 8));
    command.push_back ((uint8_t) (crc & 0xFF));
}
} // namespace

void GroupRecord::sendSyncoraFrames (int subwooferAddress, int monitorAddress, NodeRecord& subwoofer,
                                     NodeRecord& monitor, int crossoverHz)
{
    const juce::String subwooferClass = subwoofer.className();
    const juce::String monitorClass = monitor.className();
    const auto first = subwooferFrame (subwooferClass, subwooferAddress, crossoverHz);
    if (! first.has_value())
    {
        juce::Logger::writeToLog ("Syncora: no alignment frame for a subwoofer of class \"" + subwooferClass + "\"");
        return;
    }

    Frame second;
    if (ModelCatalogue::isSecondGenerationLoudspeakerClass (monitorClass))
        second = gen2AlignmentFrame (monitorAddress, crossoverHz);
    else if (isFirstGenerationLoudspeaker (monitorClass))
        second = gen1AlignmentFrame (monitorAddress, crossoverHz);
    else
    {
        juce::Logger::writeToLog ("Syncora: no alignment frame for a loudspeaker of class \"" + monitorClass + "\"");
        return;
    }
    if (engine == nullptr)
        return;

    // A first-generation loudspeaker plays the tone only from input 0.
    if (isFirstGenerationLoudspeaker (monitorClass) && monitor.model() != nullptr)
        monitor.model()->setInputMode (0, false, false, true, true);

    Frame command (std::begin (kAlignmentCommandHeader), std::end (kAlignmentCommandHeader));
    appendWithCrc (command, *first);
    appendWithCrc (command, second);
    hnet::beginRequest (*frames, hnet::kAdapterAddress, HNetCommand::Memory);
    for (const uint8_t byte : command)
        frames->tx.append (byte);
    hnet::endRequest (*frames);
    (void) engine->exchange (*frames);   // the adapter starts both signals; its reply is not read
}

void GroupRecord::sendSyncoraModeFrame (int address, int value, int b, bool flag)
{
    if (engine == nullptr)
        return;
    const auto bits = (uint8_t) (((unsigned) (b + 4) << 5) & 0xFFu);
    hnet::beginRequest (*frames, (uint8_t) address, HNetCommand::OperatingMode);
    for (const uint8_t byte : { (uint8_t) 0x08, (uint8_t) (flag ? bits | 0x20 : bits), (uint8_t) 0x00,
                                (uint8_t) (flag ? b | 2 : b), (uint8_t) 0x00, (uint8_t) 0x00, kAlignmentLevelByte })
        frames->tx.append (byte);
    hnet::appendWord24 (frames->tx, (uint32_t) value & 0xFFFFFFu);
    for (const uint8_t byte : kAlignmentTail)
        frames->tx.append (byte);
    hnet::endRequest (*frames);
    (void) engine->exchange (*frames);   // the reply is not read
}
