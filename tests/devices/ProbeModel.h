#pragma once

#include "devices/UnKnowDevice.h"

#include <juce_core/juce_core.h>

#include <string>

// A model that lays the base's fields and protected helpers open for tests. It keeps the
// base's own record writer and reader (not the unrecognised model's six-line block).
class ProbeModel : public UnKnowDevice
{
public:
    explicit ProbeModel (const juce::String& name = "ProbeModel") { className = name; }
    ProbeModel (const DeviceModel& source, bool withCalibration) : UnKnowDevice (source, withCalibration)
    {
        className = "ProbeModel";
    }

    bool writeSetupRecord (juce::OutputStream& out) override { return DeviceModel::writeSetupRecord (out); }
    bool readSetupRecord (juce::InputStream& in) override { return DeviceModel::readSetupRecord (in); }

    using DeviceModel::address;
    using DeviceModel::aesEbuChannel;
    using DeviceModel::backupTimeOfFlight;
    using DeviceModel::bassExtensionXO;
    using DeviceModel::bypass;
    using DeviceModel::calibrationGroupId;
    using DeviceModel::calibrationLevel;
    using DeviceModel::calibrationStatusFlag;
    using DeviceModel::className;
    using DeviceModel::engine;
    using DeviceModel::exchangeMessage;
    using DeviceModel::groupDelayCompensation;
    using DeviceModel::groupOn;
    using DeviceModel::groupSensitivity;
    using DeviceModel::inputMode;
    using DeviceModel::levelSensitivity;
    using DeviceModel::message;
    using DeviceModel::modelCode;
    using DeviceModel::rateCorrelated;
    using DeviceModel::rateFlatness;
    using DeviceModel::readFilterTextLines;
    using DeviceModel::CommonKey;
    using DeviceModel::readRecordBlock;
    using DeviceModel::writeCommonRecordKeys;
    using DeviceModel::serialText;
    using DeviceModel::subwooferGroupId;
    using DeviceModel::timeOfFlight;
    using DeviceModel::uniqueId;
    using DeviceModel::userEqBands;
    using DeviceModel::videoDelay;
    using DeviceModel::wooferSystemSerial;

    // Writes the model's block and returns its bytes as text.
    std::string recordText()
    {
        juce::MemoryOutputStream out;
        writeSetupRecord (out);
        return out.toString().toStdString();
    }
};

// Reads a fixture file of tests/fixtures.
inline juce::File fixtureFile (const char* relativePath)
{
    return juce::File (TAV_FIXTURES_DIR).getChildFile (relativePath);
}

// A memory stream over text (kept alive by the caller).
inline juce::MemoryInputStream textStream (const std::string& text)
{
    return juce::MemoryInputStream (text.data(), text.size(), true);
}
