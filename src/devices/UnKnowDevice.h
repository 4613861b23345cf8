#pragma once

#include "DeviceModel.h"

#include <string>
#include <utility>
#include <vector>

// Stands in for a device or a stored record the program has no class for: it takes part in
// the node list, the groups and the setup file, but never sends a frame and answers every
// device operation with a neutral result.
//
// One made from a setup-file block keeps the block's lines as read and writes them back
// unchanged, but for the lines of the fields the program changed since ("Serial" after an
// identity swap, "Group_ON"): the record of a class this program does not build survives a
// save. One made new writes its own short block.
class UnKnowDevice : public DeviceModel
{
public:
    static constexpr const char* kClassName = "UnKnowDevice";

    UnKnowDevice();
    // The base copy of any model (its class may be unknown), named "UnKnowDevice".
    UnKnowDevice (const DeviceModel& source, bool withCalibration);

    void initialise() override {}
    [[nodiscard]] bool writeSetupRecord (juce::OutputStream& out) override;
    [[nodiscard]] bool readSetupRecord (juce::InputStream& in) override;
    // The "Class:" value of the block about to be read, written back in place of this class's name.
    void setRecordClassName (const juce::String& name) { recordClassName = name; }
    void setInputMode (int, bool, bool, bool, bool) override {}
    int getInputMode() override { return 0; }
    bool prepareMeasurement (float, int, bool, bool, bool) override { return false; }
    int getAesEbuChannel (int) override { return 0; }
    void setAesEbuChannels (int, int, int, int, bool, bool) override {}
    void backupSettings() override {}
    void restoreSettings() override {}
    void sendAllSettings() override {}
    void setBypass (bool) override {}
    bool setOperatingMode (bool, bool, bool, bool, bool, bool, bool, bool, bool, int, int) override { return false; }
    void setLevelSensitivity (double, bool) override {}
    double getLevelSensitivity() override { return 0.0; }
    void setCalibrationLevel (double) override {}
    double getCalibrationLevel() override { return 0.0; }
    bool setTimeOfFlightCompensation (double, bool) override { return false; }
    double getTimeOfFlightCompensation() override { return 0.0; }
    bool readStatus (int*, double*) override { return false; }
    bool isStoredSwitchOn() override { return false; }
    void getLowShelf (int, float*, float*) override {}
    void setLowShelf (int, float*, float*, bool) override {}
    void getHighShelf (int, float*, float*) override {}
    void setHighShelf (int, float*, float*, bool) override {}
    void getNotch (int, float*, float*, float*) override {}
    void setNotch (int, float*, float*, float*, bool) override {}
    int getDelayHeadroom() override { return 0; }
    void setVideoDelay (int, bool) override {}
    int getVideoDelay() override { return 0; }
    int getCrossoverFrequency (int*) override { return 0; }
    bool setCrossoverFrequency (int, bool) override { return false; }
    [[nodiscard]] bool importFilterText (juce::InputStream&) override { return false; }
    [[nodiscard]] bool importRiVozJson (juce::InputStream&) override { return false; }
    [[nodiscard]] bool importCalibrationJson (juce::var) override { return false; }
    bool getLatency (double*) override { return false; }
    bool storeWithLevelOffset (float) override { return false; }
    bool storeSettings() override { return false; }
    bool factoryReset() override { return false; }
    bool activateControl() override { return false; }
    bool setAutoStandby (int, int) override { return false; }
    bool getAutoStandby (int*, int*) override { return false; }
    bool setLedEnabled (int) override { return false; }
    bool reservedQuery() override { return false; }
    bool setStartupLevel (double) override { return false; }
    bool setOptionalGain (float, bool) override { return false; }
    bool getOptionalGain (float*) override { return false; }

private:
    struct KeptLine
    {
        std::string bytes;   // UTF-8, without its line end
        juce::String key;
    };

    juce::String recordClassName;
    std::vector<KeptLine> keptLines;   // after "Class:", up to and with "Data_End"; empty when made new
    int64_t uniqueIdAsRead = 0;
    bool groupOnAsRead = true;
};
