/*
 * Turns device operations into text entries in calls and keeps just enough state for the getters
 * to answer from. Most operations log first through record and only then look at noStore or the
 * class name, so a call that changes nothing still shows up. Because the state changes after the
 * entry is made, an onRecord callback sees the values from before the change. While a FactoryHook
 * lives, ModelFactory hands out these models in place of its own.
 */
#include "support/RecordingModel.h"

#include "devices/ModelFactory.h"

#include <cstdio>

RecordingModel::RecordingModel (const juce::String& name)
{
    className = name;
}

// The name comes from the source here; when the copy is made through FactoryHook, the name the
// factory chose then replaces it.
RecordingModel::RecordingModel (const DeviceModel& source, bool withCalibration) : UnKnowDevice (source, withCalibration)
{
    className = source.getClassName();
}

RecordingModel::FactoryHook::FactoryHook()
{
    ModelFactory::setTestHook ([] (const juce::String& name, const DeviceModel* source,
                                   bool withCalibration) -> std::unique_ptr<DeviceModel> {
        // No source means the factory wants a new model; otherwise it wants a copy made under the
        // calibration choice passed in.
        if (source == nullptr)
            return std::make_unique<RecordingModel> (name);
        auto copy = std::make_unique<RecordingModel> (*source, withCalibration);
        copy->className = name;
        return copy;
    });
}

RecordingModel::FactoryHook::~FactoryHook()
{
    // Sets no hook instead of putting an earlier one back, so of two overlapping FactoryHook
    // objects the first to go ends the effect for both.
    ModelFactory::setTestHook (nullptr);
}

std::vector<std::string> RecordingModel::callsStartingWith (const std::string& prefix) const
{
    std::vector<std::string> matching;
    // rfind from position 0 can match only at the start of the text. A short prefix catches longer
    // names too: "setAesEbuChannels" also selects "setAesEbuChannels8(...)", while
    // "setAesEbuChannels(" does not. An empty prefix selects everything.
    for (const auto& call : calls)
        if (call.rfind (prefix, 0) == 0)
            matching.push_back (call);
    return matching;
}

// Builds one entry and passes it to onRecord. The format %g drops trailing zeros and keeps six
// significant digits, so setLevelSensitivity (-2.5, false) gives "setLevelSensitivity(-2.5,0)",
// but 1234567 would read "1.23457e+06". An empty list gives "name()".
void RecordingModel::record (const std::string& name, std::initializer_list<double> args)
{
    std::string text = name + "(";
    bool first = true;
    for (const double arg : args)
    {
        char number[32];
        std::snprintf (number, sizeof (number), "%g", arg);
        text += (first ? "" : ",") + std::string (number);
        first = false;
    }
    calls.push_back (text + ")");
    // The callback gets a reference into calls. If it makes this model record again, the vector
    // may grow and move, so it must not use the text after that.
    if (onRecord)
        onRecord (calls.back());
}

void RecordingModel::setInputMode (int mode, bool flagA, bool flagB, bool send, bool noStore)
{
    record ("setInputMode", { (double) mode, (double) flagA, (double) flagB, (double) send, (double) noStore });
    if (! noStore)
        inputMode = mode;
}

void RecordingModel::setAesEbuChannels (int c1, int c2, int c3, int c4, bool send, bool noStore)
{
    record ("setAesEbuChannels", { (double) c1, (double) c2, (double) c3, (double) c4, (double) send, (double) noStore });
    // Only the first selector is kept, because getAesEbuChannel answers with element 0 whatever
    // index it is asked for.
    if (! noStore)
        aesEbuChannel[0] = c1;
}

void RecordingModel::setAesEbuChannels8 (int c1, int c2, int c3, int c4, int c5, int c6, int c7, int c8, bool send,
                                         bool noStore)
{
    record ("setAesEbuChannels8", { (double) c1, (double) c2, (double) c3, (double) c4, (double) c5, (double) c6,
                                    (double) c7, (double) c8, (double) send, (double) noStore });
}

// The unnamed int is left out of the entry, so the text holds seven arguments, not eight.
bool RecordingModel::prepareWooferMeasurement (float masterLevelDb, int, bool bypassOn, bool crossoverOne, bool reloadMode,
                                               bool woofer, bool middle, bool tweeter)
{
    record ("prepareWooferMeasurement", { (double) masterLevelDb, (double) bypassOn, (double) crossoverOne, (double) reloadMode,
                                          (double) woofer, (double) middle, (double) tweeter });
    if (wooferMeasurementAnswers.empty())
        return true;
    // The answer is copied before it is erased, and each call uses one up: with { false, true }
    // the first call fails, and the second and all later ones succeed.
    const bool answer = wooferMeasurementAnswers.front();
    wooferMeasurementAnswers.erase (wooferMeasurementAnswers.begin());
    return answer;
}

void RecordingModel::sendAllSettings()
{
    record ("sendAllSettings", {});
}

void RecordingModel::setBypass (bool on)
{
    record ("setBypass", { (double) on });
}

bool RecordingModel::setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone, bool measurement,
                                       bool allDrivers, bool woofer, bool middle, bool tweeter, int level, int frequency)
{
    record ("setOperatingMode", { (double) generator, (double) pinkNoise, (double) unused, (double) sineTone,
                                  (double) measurement, (double) allDrivers, (double) woofer, (double) middle,
                                  (double) tweeter, (double) level, (double) frequency });
    // The call is logged whether or not the device is online; only the result depends on it.
    return isOnline();
}

void RecordingModel::setLevelSensitivity (double dB, bool noStore)
{
    record ("setLevelSensitivity", { dB, (double) noStore });
    if (! noStore)
        levelSensitivity = dB;
}

// Answers through both the pointer and the result, so value must not be null. Reads like this one
// leave no entry in calls.
int RecordingModel::getCrossoverFrequency (int* value)
{
    *value = crossover;
    return crossover;
}

bool RecordingModel::setCrossoverFrequency (int value, bool noStore)
{
    record ("setCrossoverFrequency", { (double) value, (double) noStore });
    if (! noStore)
        crossover = value;
    // The value is stored even when the test has set crossoverAcknowledged to false, so a refused
    // write still shows in getCrossoverFrequency.
    return crossoverAcknowledged;
}

bool RecordingModel::activateControl()
{
    record ("activateControl", {});
    return true;
}

void RecordingModel::setOutputNumber (int n)
{
    record ("setOutputNumber", { (double) n });
    outputNumber = n;
}

// The result is false on every path, also after the type was kept, so a test learns the outcome
// from getMultiChannelAesEbu.
bool RecordingModel::setMultiChannelAesEbu (int type, bool noStore)
{
    record ("setMultiChannelAesEbu", { (double) type, (double) noStore });
    if (noStore || ! isSubwooferGen2())
        return false;
    multiChannelAesEbu = type;
    // Types 1 and 2 overwrite the LFE channel and the input settings, and another type does not
    // undo that: after 1 and then 0, inputMode is still 3.
    if (type == 1 || type == 2)
    {
        lfeChannel = 2;
        inputMode = 3;
        aesEbuChannel[0] = 3;
    }
    return false;
}

bool RecordingModel::getMultiChannelAesEbu (int* type)
{
    // On false, type is left as the caller had it.
    if (! isSubwooferGen2())
        return false;
    *type = multiChannelAesEbu;
    return true;
}

// Each of the three named pointers may be null. The last two are never written, and other classes
// write nothing at all, so callers should initialise their variables first.
void RecordingModel::getLfeSettings (int* channel, int* crossoverHz, int* plus10, int*, int*)
{
    if (! isSubwooferGen2())
        return;
    if (channel != nullptr)
        *channel = lfeChannel;
    if (crossoverHz != nullptr)
        *crossoverHz = lfeCrossoverHz;
    if (plus10 != nullptr)
        *plus10 = lfePlus10;
}

void RecordingModel::setLfeSettings (int channel, int crossoverHz, int plus10, int classValueA, int classValueB,
                                     bool noStore)
{
    // The two class values go into the entry but are not kept.
    record ("setLfeSettings", { (double) channel, (double) crossoverHz, (double) plus10, (double) classValueA,
                                (double) classValueB, (double) noStore });
    if (noStore || ! isSubwooferGen2())
        return;
    lfeChannel = channel;
    lfeCrossoverHz = crossoverHz;
    lfePlus10 = plus10;
}

juce::String RecordingModel::getPhaseCalibratedWith()
{
    return isSubwooferGen2() || className == "ThreewayGen2" ? phasePartner : juce::String();
}

void RecordingModel::setPhaseCalibratedWith (const juce::String& serial)
{
    // The serial is text and record takes only numbers, so the entry is put together here in the
    // same form.
    calls.push_back ("setPhaseCalibratedWith(" + serial.toStdString() + ")");
    if (isSubwooferGen2() || className == "ThreewayGen2")
        phasePartner = serial;
}

void RecordingModel::getBassExtension (int* mode, int* xoHz)
{
    *mode = bassExtensionMode;
    *xoHz = bassExtensionXO;
}

bool RecordingModel::setBassExtensionMode (int mode, bool noStore)
{
    record ("setBassExtensionMode", { (double) mode, (double) noStore });
    return false;
}

bool RecordingModel::setBassExtensionXO (int hz, bool noStore)
{
    record ("setBassExtensionXO", { (double) hz, (double) noStore });
    if (! noStore)
        bassExtensionXO = hz;
    return false;
}

bool RecordingModel::setTimeOfFlightCompensation (double ms, bool noStore)
{
    record ("setTimeOfFlightCompensation", { ms, (double) noStore });
    if (! noStore)
        timeOfFlight = ms;
    return isOnline();
}

bool RecordingModel::setGroupDelayCompensation (int value, bool noStore)
{
    record ("setGroupDelayCompensation", { (double) value, (double) noStore });
    if (! noStore)
        groupDelayCompensation = value;
    return false;
}

// Both pointers are read for the entry and must not be null. The shelf values live on only in the
// log.
void RecordingModel::setLowShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    record ("setLowShelf", { (double) index, (double) *freqHz, (double) *gainDb, (double) noStore });
}

void RecordingModel::setHighShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    record ("setHighShelf", { (double) index, (double) *freqHz, (double) *gainDb, (double) noStore });
}

void RecordingModel::backupSettings()
{
    record ("backupSettings", {});
}

void RecordingModel::restoreSettings()
{
    record ("restoreSettings", {});
}

void RecordingModel::setVideoDelay (int ms, bool noStore)
{
    record ("setVideoDelay", { (double) ms, (double) noStore });
    if (! noStore)
        videoDelay = ms;
}

bool RecordingModel::setStartupLevel (double dB)
{
    record ("setStartupLevel", { dB });
    return true;
}

bool RecordingModel::setAutoStandby (int delaySetting, int sensitivity)
{
    record ("setAutoStandby", { (double) delaySetting, (double) sensitivity });
    return true;
}

bool RecordingModel::setLedEnabled (int value)
{
    record ("setLedEnabled", { (double) value });
    return true;
}

bool RecordingModel::storeSettings()
{
    record ("storeSettings", {});
    // The test picks this answer through storeAcknowledged, as it picks factoryReset's through
    // resetAcknowledged.
    return storeAcknowledged;
}

bool RecordingModel::factoryReset()
{
    record ("factoryReset", {});
    return resetAcknowledged;
}
