/*
 * Carries a setup-record block through load and save without interpreting it. Reading gathers the
 * raw lines up to the end key, then runs the common-key reader over that copy; writing replays the
 * lines, renewing a field only where its value differs from the one read.
 */
#include "UnKnowDevice.h"

#include "DeviceRecord.h"
#include "platform/TextDecoding.h"

UnKnowDevice::UnKnowDevice()
{
    className = kClassName;
}

UnKnowDevice::UnKnowDevice (const DeviceModel& source, bool withCalibration) : DeviceModel (source, withCalibration)
{
    className = kClassName;
}

bool UnKnowDevice::writeSetupRecord (juce::OutputStream& out)
{
    if (keptLines.empty())
    {
        writeBlockStart (out);
        writeCommonRecordKeys (out, { CommonKey::Serial, CommonKey::GroupOn });
        writeBlockEnd (out);
        return true;
    }

    writeRecordLine (out, "Class:", recordClassName.isNotEmpty() ? recordClassName : className);
    for (const auto& line : keptLines)
    {
        // Comparing with the value as read keeps the original spelling of the line while the field
        // is unchanged.
        if (line.key == RecordKey::serial && uniqueId != uniqueIdAsRead)
            writeCommonRecordKeys (out, { CommonKey::Serial });
        else if (line.key == RecordKey::groupOn && groupOn != groupOnAsRead)
            writeCommonRecordKeys (out, { CommonKey::GroupOn });
        else
            writeRecordLine (out, juce::String::fromUTF8 (line.bytes.data(), (int) line.bytes.size()), {});
    }
    // The kept lines already include the end key, so only this closing line is added.
    writeRecordLine (out, " ", {});
    return true;
}

// Only the unique id and Group_ON are taken, so a block written by any class reads without
// harm; the lines themselves are kept for writing back.
bool UnKnowDevice::readSetupRecord (juce::InputStream& in)
{
    std::vector<KeptLine> lines;
    juce::MemoryOutputStream block;
    const juce::int64 total = in.getTotalLength();
    bool ended = false;
    // A stream of unknown length (below 0) yields no lines, and the read then fails.
    while (! ended && total >= 0 && total - in.getPosition() > 0)
    {
        KeptLine line { platform::externalTextAsUtf8 (platform::readLineBytes (in)), {} };
        juce::String value;
        devicerecord::splitLine (juce::String::fromUTF8 (line.bytes.data(), (int) line.bytes.size()), line.key, value);
        ended = line.key == devicerecord::kDataEndKey;
        block.write (line.bytes.data(), line.bytes.size());
        block.write ("\n", 1);
        lines.push_back (std::move (line));
    }

    // The common keys are read from the kept lines as from any block.
    juce::MemoryInputStream keptBlock (block.getData(), block.getDataSize(), false);
    // A block that stops before its end key is refused, and the lines kept from an earlier read
    // stay.
    if (! readRecordBlock (keptBlock, { CommonKey::Serial, CommonKey::GroupOn }) || ! ended)
        return false;

    keptLines = std::move (lines);
    // Taken after the parse, so the next save compares against this block's values.
    uniqueIdAsRead = uniqueId;
    groupOnAsRead = groupOn;
    return true;
}
