#include "UnKnowDevice.h"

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
    writeCommonRecordKeys (out, { CommonKey::Serial, CommonKey::GroupOn });
    writeBlockEnd (out);
    return true;
}

// Only the unique id and Group_ON are taken, so a block written by any class reads without harm.
bool UnKnowDevice::readSetupRecord (juce::InputStream& in)
{
    return readRecordBlock (in, { CommonKey::Serial, CommonKey::GroupOn });
}
