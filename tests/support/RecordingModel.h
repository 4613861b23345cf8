#pragma once

#include "devices/UnKnowDevice.h"

#include <functional>
#include <string>
#include <vector>

// A device model that sends nothing and records the operations a node record calls on it, as
// "name(arg,arg,...)" with flags as 0/1. It takes any class name, so a test can stand in for
// any device family. It stores what the real classes store (input mode, first AES/EBU selector,
// level) so that their getters answer as the classes do.
class RecordingModel : public UnKnowDevice
{
public:
    explicit RecordingModel (const juce::String& name);
    // A group copy (the base copy rules) that keeps the source's class name.
    RecordingModel (const DeviceModel& source, bool withCalibration);

    // Makes ModelFactory create and copy RecordingModels under the class names it chooses,
    // for as long as the object lives.
    struct FactoryHook
    {
        FactoryHook();
        ~FactoryHook();
        FactoryHook (const FactoryHook&) = delete;
        FactoryHook& operator= (const FactoryHook&) = delete;
    };

    std::vector<std::string> calls;
    bool crossoverAcknowledged = true;   // result of setCrossoverFrequency
    // Called with each call's text as it is recorded (a test's way into the middle of an operation).
    std::function<void (const std::string& call)> onRecord;

    // The recorded calls whose names start with the prefix.
    std::vector<std::string> callsStartingWith (const std::string& prefix) const;

    // Everything not overridden here answers neutrally, as an unrecognised device does.
    void setInputMode (int mode, bool flagA, bool flagB, bool send, bool noStore) override;
    int getInputMode() override { return inputMode; }
    int getAesEbuChannel (int) override { return aesEbuChannel[0]; }
    void setAesEbuChannels (int c1, int c2, int c3, int c4, bool send, bool noStore) override;
    void setAesEbuChannels8 (int c1, int c2, int c3, int c4, int c5, int c6, int c7, int c8, bool send,
                             bool noStore) override;
    // Answers from wooferMeasurementAnswers, first to last, then true.
    bool prepareWooferMeasurement (float masterLevelDb, int unused, bool bypass, bool crossoverOne, bool reloadMode,
                                   bool woofer, bool middle, bool tweeter) override;
    void sendAllSettings() override;
    void setBypass (bool on) override;
    bool setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                           bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency) override;
    void setLevelSensitivity (double dB, bool noStore) override;
    double getLevelSensitivity() override { return levelSensitivity; }
    void setCalibrationLevel (double dB) override { calibrationLevel = dB; }
    double getCalibrationLevel() override { return calibrationLevel; }
    int getCrossoverFrequency (int* value) override;
    bool setCrossoverFrequency (int value, bool noStore) override;
    bool activateControl() override;
    void setOutputNumber (int n) override;
    // As a "SubwooferGen2" it keeps the value (1 or 2 also: LFE channel 2, input mask 3,
    // first selector 3); other classes keep nothing.
    bool setMultiChannelAesEbu (int type, bool noStore) override;
    bool getMultiChannelAesEbu (int* type) override;
    // As a "SubwooferGen2" it keeps the channel (whatever its range), crossover and plus10.
    void getLfeSettings (int* channel, int* crossoverHz, int* plus10, int* classValueA, int* classValueB) override;
    void setLfeSettings (int channel, int crossoverHz, int plus10, int classValueA, int classValueB,
                         bool noStore) override;
    // A "SubwooferGen2" and a "ThreewayGen2" keep a partner ("0" at first); other classes
    // answer "" and keep nothing.
    juce::String getPhaseCalibratedWith() override;
    void setPhaseCalibratedWith (const juce::String& serial) override;
    void getBassExtension (int* mode, int* xoHz) override;
    bool setBassExtensionMode (int mode, bool noStore) override;
    bool setBassExtensionXO (int hz, bool noStore) override;
    bool setTimeOfFlightCompensation (double ms, bool noStore) override;
    double getTimeOfFlightCompensation() override { return timeOfFlight; }
    bool setGroupDelayCompensation (int value, bool noStore) override;
    void setLowShelf (int index, float* freqHz, float* gainDb, bool noStore) override;
    void setHighShelf (int index, float* freqHz, float* gainDb, bool noStore) override;
    void backupSettings() override;
    void restoreSettings() override;
    void setVideoDelay (int ms, bool noStore) override;
    int getDelayHeadroom() override { return delayHeadroom; }
    std::vector<FilterBand> getFilterList() override { return filterList; }
    // The stand-alone settings and the memory commands; the two answers are set by the test.
    bool setStartupLevel (double dB) override;
    bool setAutoStandby (int delaySetting, int sensitivity) override;
    bool setLedEnabled (int value) override;
    bool storeSettings() override;
    bool factoryReset() override;
    bool storeAcknowledged = true;
    bool resetAcknowledged = true;

    hovHNetEngine* getEngine() const { return engine; }
    int getAddress() const { return address; }

    int crossover = 85;
    int lfeChannel = 0;
    int lfeCrossoverHz = 120;
    int lfePlus10 = 0;
    int multiChannelAesEbu = 0;
    juce::String phasePartner { "0" };
    int outputNumber = 0;
    int delayHeadroom = 0;   // ms, what getDelayHeadroom answers
    std::vector<FilterBand> filterList;   // what getFilterList answers
    std::vector<bool> wooferMeasurementAnswers;

private:
    bool isSubwooferGen2() const { return className == "SubwooferGen2"; }
    void record (const std::string& name, std::initializer_list<double> args);
};
