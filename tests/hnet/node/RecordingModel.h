/*
 * Lets a test drive a node record without a device and then check which operations reached the
 * model and with what arguments. The overrides that have a body here add nothing to calls: they do
 * nothing, return a stored value or return a fixed one such as false or 0. A test therefore cannot
 * tell from calls whether, for example, setBypass or storeSettings was used. Input mode, selectors
 * and level are fields inherited from DeviceModel, so the getters here and the base class look at
 * the same state.
 */
#pragma once

#include "devices/DeviceModel.h"

#include <string>
#include <vector>

// A device model that sends nothing and records the operations a node record calls on it, as
// "name(arg,arg,...)" with flags as 0/1. It takes any class name, so a test can stand in for
// any device family. It stores what the real classes store (input mode, first AES/EBU selector,
// level) so that their getters answer as the classes do.
class RecordingModel : public DeviceModel
{
public:
    explicit RecordingModel (const juce::String& name);

    // Public, so a test can clear it between two steps and then compare just what came after.
    std::vector<std::string> calls;
    bool crossoverAcknowledged = true;   // result of setCrossoverFrequency

    // The recorded calls whose names start with the prefix.
    std::vector<std::string> callsStartingWith (const std::string& prefix) const;

    void initialise() override {}
    void setInputMode (int mode, bool flagA, bool flagB, bool send, bool noStore) override;
    int getInputMode() override { return inputMode; }
    bool prepareMeasurement (float, int, bool, bool, bool) override { return false; }
    // The argument is ignored: asking for the third selector also gives the first one.
    int getAesEbuChannel (int) override { return aesEbuChannel[0]; }
    void setAesEbuChannels (int c1, int c2, int c3, int c4, bool send, bool noStore) override;
    void setAesEbuChannels8 (int c1, int c2, int c3, int c4, int c5, int c6, int c7, int c8, bool send,
                             bool noStore) override;
    void backupSettings() override {}
    void restoreSettings() override {}
    void sendAllSettings() override;
    void setBypass (bool) override {}
    bool setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                           bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency) override;
    void setLevelSensitivity (double dB, bool noStore) override;
    double getLevelSensitivity() override { return levelSensitivity; }
    void setCalibrationLevel (double) override {}
    double getCalibrationLevel() override { return 0.0; }
    bool setTimeOfFlightCompensation (double, bool) override { return false; }
    double getTimeOfFlightCompensation() override { return 0.0; }
    // Gives false without writing through either pointer, so the caller's variables keep what they
    // held.
    bool readStatus (int*, double*) override { return false; }
    bool isStoredSwitchOn() override { return false; }
    // Writes nothing to the two outputs and has no result to say so. A caller that reads them
    // afterwards must have initialised them; the same holds for getHighShelf and getNotch.
    void getLowShelf (int, float*, float*) override {}
    void setLowShelf (int, float*, float*, bool) override {}
    void getHighShelf (int, float*, float*) override {}
    void setHighShelf (int, float*, float*, bool) override {}
    void getNotch (int, float*, float*, float*) override {}
    void setNotch (int, float*, float*, float*, bool) override {}
    int getDelayHeadroom() override { return 0; }
    void setVideoDelay (int, bool) override {}
    int getVideoDelay() override { return 0; }
    int getCrossoverFrequency (int* value) override;
    bool setCrossoverFrequency (int value, bool noStore) override;
    bool importFilterText (juce::InputStream&) override { return false; }
    bool importRiVozJson (juce::InputStream&) override { return false; }
    bool importCalibrationJson (juce::var) override { return false; }
    bool getLatency (double*) override { return false; }
    bool storeWithLevelOffset (float) override { return false; }
    bool storeSettings() override { return false; }
    bool factoryReset() override { return false; }
    bool activateControl() override;
    bool setAutoStandby (int, int) override { return false; }
    bool getAutoStandby (int*, int*) override { return false; }
    bool setLedEnabled (bool) override { return false; }
    bool reservedQuery() override { return false; }
    bool setStartupLevel (double) override { return false; }
    bool setOptionalGain (float, bool) override { return false; }
    bool getOptionalGain (float*) override { return false; }
    void setOutputNumber (int n) override;
    bool setMultiChannelAesEbu (int type, bool noStore) override;

    int crossover = 85;
    int outputNumber = 0;

private:
    // A braced list may not narrow, so int and bool variables need a cast to double at the call;
    // constants such as 0 or 85 do not.
    void record (const std::string& name, std::initializer_list<double> args);
};
