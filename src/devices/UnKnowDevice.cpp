#include "UnKnowDevice.h"

#include "DeviceRecord.h"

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
    writeBlockStart (out);
    writeRecordLine (out, "Serial:", devicerecord::formatInteger (uniqueId));
    writeRecordLine (out, "Group_ON:", devicerecord::formatFlag (groupOn));
    writeBlockEnd (out);
    return true;
}

// Only the unique id and Group_ON are taken, so a block written by any class reads without harm.
bool UnKnowDevice::readSetupRecord (juce::InputStream& in)
{
    juce::String key, value;
    while (devicerecord::hasBytesLeft (in))
    {
        parseRecordLine (in, key, value);
        if (key == devicerecord::kDataEndKey)
            return true;
        if (key == "Serial")
            uniqueId = devicerecord::parseInteger (value);
        else if (key == "Group_ON")
            groupOn = devicerecord::parseFlag (value);
    }
    return false;
}
