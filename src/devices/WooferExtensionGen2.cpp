/*
 * Holds the settings of one networked unit: level, delay, crossover, shelves and three banks of
 * biquad coefficients. Most setters share one pattern: with noStore false the member is changed,
 * online or not, and a frame goes out only when the unit is online. Measurements and bypass pass
 * noStore true where the kept values must survive, so that sendAllSettings can bring them back.
 * Bass-extension modes pick coefficient tables by model variant and pass them through
 * uploadCoefficientBand. Frames are encoded into the shared message object and exchanged before
 * the next one is built.
 */
#include "WooferExtensionGen2.h"

#include "DeviceRecord.h"
#include "ModelCatalogue.h"
#include "RiVozResult.h"
#include "hnet/DeviceWord.h"
#include "hnet/Encoders.h"
#include "hnet/hovHNetEngine.h"
#include "platform/Pause.h"

#include <algorithm>

namespace
{
using Table = bassextension::Table;

// The unit's band number for position 0 of the biquad bank. Position i goes to band i + 4, so
// notch 0 is band 4 and position 10 is band 14; the result import subtracts the same offset.
constexpr int kExtensionFirstNotchBand = 4;
constexpr int kFlatNotchCount = 4;               // notches a bypass and a woofer measurement flatten
constexpr double kExtensionMaxDelayMs = 100.0;
constexpr double kHighShelfSlopeDivisor = 1.0;
constexpr float kExtensionDesignRateHz = (float) WooferExtensionGen2::kDesignRate;
// Being negative, this mode makes sendAllSettings leave out the Bw and Fw banks, and
// setBassExtensionMode sends it to its default case.
constexpr int kNoMode = -1;
constexpr int kExtensionCalibratedFromResult = 3;
constexpr double kSilentLevelDb = -120.0;
// A resend finishes with the level this far below the kept one and then at it: a kept -10 goes out
// as -20, then -10.
constexpr double kResendLevelStepDb = 10.0;
constexpr int kMeasurementOptionalGainDb = 6;
constexpr int kExtensionMeasurementSettleMs = 200;
constexpr uint8_t kExtensionActivateControl = 0x01;
constexpr uint8_t kExtensionResetSubCommand = 0x34;
constexpr uint8_t kCoefficientResetValue = 0x01;
constexpr uint8_t kResendDoneFlag = 0x01;
constexpr uint8_t kBwSubCommand = 0x11;
constexpr uint8_t kFwSubCommand = 0x12;
constexpr int kCoefficientDecimals = 15;
// The last bands a setup record's coefficient blocks may fill (the banks hold more).
constexpr int kLastRecordRoomFilter = 18;
// Zero-based, while the record counts from 1: number 21 is the last bank block taken, and 22 is
// dropped.
constexpr int kLastRecordBankBand = 20;

// The class's own keys of the device block.
namespace ExtensionKey
{
constexpr const char* model = "Model";
constexpr const char* optionalGain = "Optional_Gain";
constexpr const char* crossover = "CrossoverFrequency(Hz)";
// Accepted on reading as another key for the crossover; writeSetupRecord uses the first one.
constexpr const char* crossoverSecondKey = "Crossover_Frequency";
constexpr const char* bassExtensionXO = "BassExtensionXO(Hz)";
constexpr const char* bassExtensionMode = "BassExtensionMode";
constexpr const char* rateFlatness = "RateFlatness";
constexpr const char* rateCorrelated = "RateCorrelated";
constexpr const char* phaseCalibratedWith = "PhaseCalibratedWith";
constexpr const char* aesEbuChannel = "Input1_AES_EBUChannel";
constexpr const char* lowShelf = "LP_Shelve";
constexpr const char* highShelf = "HP_Shelve";
constexpr const char* notch = "Notch";
constexpr const char* roomFilter = "ROOM_FILT";
constexpr const char* bwFilter = "BW_FILT";
constexpr const char* fwFilter = "FW_FILT";
constexpr const char* coefficients = "COEFF";
constexpr const char* bwDelayA = "BW_FILT_DELAY_A";
constexpr const char* bwDelayB = "BW_FILT_DELAY_B";
constexpr const char* fwDelayA = "FW_FILT_DELAY_A";
constexpr const char* fwDelayB = "FW_FILT_DELAY_B";
} // namespace ExtensionKey

bool validExtensionShelf (int index)
{
    return index >= 0 && index < WooferExtensionGen2::kShelfCount;
}

bool validExtensionNotch (int index)
{
    return index >= 0 && index < WooferExtensionGen2::kNotchCount;
}

// Payload bytes of the input frame [40 00 p1 p2 p3]; nullptr for types 5 and above.
const uint8_t* inputExtensionRouting (int type, bool flagA, bool flagB)
{
    static constexpr uint8_t tableN[5][3] { { 0, 0, 0 }, { 2, 0, 1 }, { 2, 0, 2 }, { 2, 0, 3 }, { 1, 2, 0 } };
    static constexpr uint8_t tableA[5][3] { { 3, 0, 0 }, { 3, 2, 1 }, { 3, 2, 2 }, { 3, 2, 3 }, { 3, 2, 0 } };
    static constexpr uint8_t tableB[5][3] { { 4, 0, 0 }, { 4, 2, 1 }, { 4, 2, 2 }, { 4, 2, 3 }, { 4, 2, 0 } };
    if (type < 0 || type > 4)
        return nullptr;
    // flagA wins when both flags are set. Type 1 gives 3, 2, 1 with flagA, 4, 2, 1 with flagB
    // alone and 2, 0, 1 with neither.
    return flagA ? tableA[type] : (flagB ? tableB[type] : tableN[type]);
}

// Sets the index alone. Everything else keeps the defaults of CoefficientBand, so changing those
// defaults changes what the unit sets send. The index has to be right, because
// uploadCoefficientBand refuses a Bw or Fw band whose own index is out of range.
CoefficientBand unitBand (int index)
{
    CoefficientBand band;
    band.index = index;
    return band;
}

// Narrows a table row to single precision. The row must hold at least as many values as a band has
// coefficients; frequency, gain and rate are not in the table and stay at their defaults.
CoefficientBand tableBand (Table table, int index)
{
    CoefficientBand band = unitBand (index);
    const auto& row = bassextension::row (table, index);
    for (size_t i = 0; i < band.coefficients.size(); ++i)
        band.coefficients[i] = hnet::toSingle (row.values[i]);
    return band;
}

// Joins the coefficients in array order with semicolons, the separator at which readSetupRecord
// splits them again. A changed separator or count would make the reader drop the block, since it
// wants exactly five parts.
juce::String coefficientText (const CoefficientBand& band)
{
    juce::StringArray parts;
    for (float value : band.coefficients)
        parts.add (devicerecord::formatFixed (value, kCoefficientDecimals));
    return parts.joinIntoString ("; ");
}
} // namespace

// ---- construction ----

WooferExtensionGen2::WooferExtensionGen2()
{
    className = kClassName;
    crossoverFrequency = 1;
    bassExtensionMode = kNoMode;
    bassExtensionXO = 1;
    rateFlatness = 0.0f;
    rateCorrelated = 0.0f;
    // Has to come before the snapshot below, which would otherwise hold unset shelves and banks.
    setDefaultFiltersAndBanks();
    // Until the first backupSettings, a restore gives back the values of construction.
    backup = currentValues();
}

// phaseCalibratedWith is taken over with or without calibration. The other class values copied
// first are put back to those of a new unit when calibration is not wanted.
WooferExtensionGen2::WooferExtensionGen2 (const WooferExtensionGen2& source, bool withCalibration)
    : Gen2DeviceModel (source, withCalibration), phaseCalibratedWith (source.phaseCalibratedWith)
{
    className = kClassName;
    crossoverFrequency = source.crossoverFrequency;
    bassExtensionXO = source.bassExtensionXO;
    bassExtensionMode = source.bassExtensionMode;
    rateFlatness = source.rateFlatness;
    rateCorrelated = source.rateCorrelated;
    // Gives every band its index and defaults first; the calibrated copy then overwrites the
    // shelves and bands.
    setDefaultFiltersAndBanks();
    if (withCalibration)
    {
        lowShelves = source.lowShelves;
        highShelves = source.highShelves;
        // Copies bands alone, so the delay values of the banks stay at the defaults set just above
        // and are not taken from the source.
        std::copy_n (source.biquadBank.bands.begin(), kBiquadBandCount, biquadBank.bands.begin());
        std::copy_n (source.bwBank.bands.begin(), kBankBandCount, bwBank.bands.begin());
        std::copy_n (source.fwBank.bands.begin(), kBankBandCount, fwBank.bands.begin());
    }
    else
    {
        bassExtensionMode = kNoMode;
        crossoverFrequency = 1;
        bassExtensionXO = 1;
        rateFlatness = 0.0f;
        rateCorrelated = 0.0f;
    }
    // The copy gets a snapshot of its own values, not the one held by the source.
    backup = currentValues();
}

void WooferExtensionGen2::setDefaultFiltersAndBanks()
{
    lowShelves.fill ({ 100.0f, 0.0f, 1.0f, kDesignRate });
    highShelves.fill ({ 6000.0f, 0.0f, 1.0f, kDesignRate });
    // Assigning an empty bank also clears its delays, which the loops below do not touch.
    biquadBank = {};
    bwBank = {};
    fwBank = {};
    for (int i = 0; i < kBiquadBandCount; ++i)
    {
        CoefficientBand& band = biquadBank.bands[(size_t) i];
        // Replaces the whole record, so the rate and frequency must be set after it.
        band = unitBand (i);
        band.sampleRate = kDesignRate;
        band.frequency = 100.0f;
    }
    for (int i = 0; i < kBankBandCount; ++i)
    {
        bwBank.bands[(size_t) i] = unitBand (i);
        fwBank.bands[(size_t) i] = unitBand (i);
    }
}

WooferExtensionGen2::BackupValues WooferExtensionGen2::currentValues() const
{
    // The values are matched by position, so this list must follow the member order of
    // BackupValues. Exchanging the gain and the crossover could compile and still restore the
    // wrong values.
    return { optionalGain, crossoverFrequency, lowShelves, highShelves, biquadBank, bwBank, fwBank };
}

// Worked out from modelCode on each call, so a "Model" line read from a record changes which
// tables the next upload takes. The woofer-system test comes first and wins if a code should
// satisfy both.
WooferExtensionGen2::Variant WooferExtensionGen2::variant() const
{
    if (ModelCatalogue::namesWooferSystemFamily (modelCode))
        return Variant::WooferSystem;
    if (ModelCatalogue::isTwoBoxSystem (modelCode))
        return Variant::TwoBox;
    return Variant::Other;
}

// ---- input, backup ----

void WooferExtensionGen2::setInputMode (int type, bool flagA, bool flagB, bool send, bool noStore)
{
    // Storing does not depend on sending: an offline unit still keeps the type. The flags are not
    // kept, and a type outside 0..4 is kept without a frame going out.
    if (! noStore)
        inputMode = type;
    if (! send || ! isOnline())
        return;
    if (const uint8_t* routing = inputExtensionRouting (type, flagA, flagB))
    {
        hnet::encodeRequest (*message, (uint8_t) address, HNetCommand::InputRouting,
                             { 0x00, routing[0], routing[1], routing[2] });
        (void) exchangeMessage();   // the setter reports no ACK
    }
}

void WooferExtensionGen2::backupSettings()
{
    backupLevelAndDelay();
    // These three lie outside BackupValues and have their own members. A new setting must be added
    // both here and in restoreSettings, or a restore will leave it as it is.
    backupBassExtensionXO = bassExtensionXO;
    backupBassExtensionMode = bassExtensionMode;
    backupGroupDelayCompensation = groupDelayCompensation;
    backup = currentValues();
}

void WooferExtensionGen2::restoreSettings()
{
    // The class's own part of the restore changes members and sends no frame for the crossover,
    // shelves or banks; sendAllSettings is what carries them to the unit.
    restoreLevelAndDelay();
    bassExtensionXO = backupBassExtensionXO;
    bassExtensionMode = backupBassExtensionMode;
    groupDelayCompensation = backupGroupDelayCompensation;
    optionalGain = backup.optionalGain;
    crossoverFrequency = backup.crossoverFrequency;
    // The shelves take their backed-up frequency and gain and keep their rates.
    for (size_t i = 0; i < (size_t) kShelfCount; ++i)
    {
        lowShelves[i] = { backup.lowShelves[i].frequency, backup.lowShelves[i].gain, lowShelves[i].q, lowShelves[i].rate };
        highShelves[i] = { backup.highShelves[i].frequency, backup.highShelves[i].gain, highShelves[i].q,
                           highShelves[i].rate };
    }
    // Whole banks come back, including each band's rate and the bank delays, unlike the shelves
    // above.
    biquadBank = backup.biquadBank;
    bwBank = backup.bwBank;
    fwBank = backup.fwBank;
}

// ---- whole-device sequences ----

void WooferExtensionGen2::sendCoefficientReset()
{
    // By the address alone: the unit takes it before anything asks whether it is online.
    if (address == 0 || engine == nullptr)
        return;
    hnet::encodeRequest (*message, (uint8_t) address, HNetCommand::Memory, { kExtensionResetSubCommand, kCoefficientResetValue });
    (void) exchangeMessage();   // reply not read
}

void WooferExtensionGen2::sendAllSettings()
{
    // Nothing is stored: every step passes noStore true.
    sendCoefficientReset();
    // Level goes down to -120 dB before the filters change, so the unit is quiet while it holds a
    // mix of old and new bands. The kept levelSensitivity is untouched and goes out in the last
    // two steps.
    setLevelSensitivity (kSilentLevelDb, true);
    // A full resend sends the kept values, so it also ends a bypass.
    bypass = false;
    (void) sendRequestWhenOnline (HNetCommand::Control, { kExtensionActivateControl });   // reply not read
    setTimeOfFlightCompensation (timeOfFlight, true);
    setOptionalGain ((float) optionalGain, true);
    // The flags are not kept, so a resend takes the plain routing table, even if the last
    // setInputMode call used flagA or flagB.
    setInputMode (inputMode, false, false, true, true);
    setCrossoverFrequency (crossoverFrequency, true);
    for (int i = 0; i < kShelfCount; ++i)
    {
        // Copies are passed because the setter takes non-const pointers, and the kept band must
        // not change through them.
        float freq = lowShelves[(size_t) i].frequency, gain = lowShelves[(size_t) i].gain;
        setLowShelf (i, &freq, &gain, true);
    }
    for (int i = 0; i < kShelfCount; ++i)
    {
        float freq = highShelves[(size_t) i].frequency, gain = highShelves[(size_t) i].gain;
        setHighShelf (i, &freq, &gain, true);
    }
    for (int i = 0; i < kNotchCount; ++i)
    {
        // Notches go by frequency, gain and Q, from which setNotch works out the coefficients; the
        // coefficients held in these bank positions are not sent.
        const CoefficientBand& notch = biquadBank.bands[(size_t) i];
        float freq = notch.frequency, gain = notch.gain, q = notch.q;
        setNotch (i, &freq, &gain, &q, true);
    }
    // Room filters have no such calculation: their kept coefficients go out as they are.
    for (int i = kFirstRoomFilter; i < kFirstRoomFilter + kRoomFilterCount; ++i)
        uploadCoefficientBand (Bank::Biquad, i, biquadBank.bands[(size_t) i], true);
    // Sends the kept banks, not the tables of the mode, so coefficients from an imported result or
    // a setup record survive a resend. With mode -1 neither bank goes out.
    if (bassExtensionMode >= 0)
    {
        for (int j = 0; j < kBankBandCount; ++j)
            uploadCoefficientBand (Bank::Bw, j, bwBank.bands[(size_t) j], true);
        for (int j = 0; j < kBankBandCount; ++j)
            uploadCoefficientBand (Bank::Fw, j, fwBank.bands[(size_t) j], true);
    }
    // Marks the end of the coefficient transfer, before the level is raised again.
    sendResendEnd (kResendDoneFlag);
    setLevelSensitivity (levelSensitivity - kResendLevelStepDb, true);
    setLevelSensitivity (levelSensitivity, true);
}

// Sends bands at their kept frequency and Q with gain 0: the low shelves, the first high shelf and
// the first four notches. With noStore false the kept gains become 0 as well, so a caller that
// needs them must take a backup first.
void WooferExtensionGen2::sendFlatFirstBands (bool noStore)
{
    for (int i = 0; i < kShelfCount; ++i)
    {
        float freq = lowShelves[(size_t) i].frequency, gain = 0.0f;
        setLowShelf (i, &freq, &gain, noStore);
    }
    float freq = highShelves[0].frequency, gain = 0.0f;
    setHighShelf (0, &freq, &gain, noStore);
    for (int i = 0; i < kFlatNotchCount; ++i)
    {
        const CoefficientBand& notch = biquadBank.bands[(size_t) i];
        float notchFreq = notch.frequency, notchGain = 0.0f, q = notch.q;
        setNotch (i, &notchFreq, &notchGain, &q, noStore);
    }
}

void WooferExtensionGen2::setBypass (bool on)
{
    // Every step passes noStore true: the stored values stay.
    bypass = on;
    // Leaving bypass loads the fallback tables before delay and level go out. The flat bands
    // follow in both directions, so the kept shelf and notch gains return to the unit with a later
    // send such as sendAllSettings.
    if (! on)
        uploadFallbackSet (true);
    sendBypassDelayAndLevel (on);
    sendFlatFirstBands (true);
}

void WooferExtensionGen2::sendNeutralSequence()
{
    setLevelSensitivity (levelSensitivity, true);
    setTimeOfFlightCompensation (timeOfFlight, true);
    // Unlike setBypass, this passes noStore false: the kept gains of these bands become 0 and stay
    // so after the measurement. Level and delay above are sent again without being changed.
    sendFlatFirstBands (false);
}

bool WooferExtensionGen2::setOperatingMode (bool generator, bool pinkNoise, bool unused, bool sineTone,
                                            bool measurement, bool allDrivers, bool woofer, bool middle, bool tweeter,
                                            int level, int frequency)
{
    if (! isOnline())
        return false;
    if (generator)
    {
        // The mode -1 reaches the default case and loads the fallback set, while bassExtensionMode
        // keeps its value for the next resend.
        setBassExtensionMode (kNoMode, true);   // the fallback set goes out, nothing is stored
        setOptionalGain ((float) kMeasurementOptionalGainDb, true);
    }
    // Matched by position with the fields of the inputs structure; several neighbours are bool, so
    // a wrong order would still compile.
    return sendOperatingMode ({ generator, pinkNoise, unused, sineTone, measurement, allDrivers, woofer, middle,
                                tweeter, level, frequency });
}

// Goes straight to sendOperatingMode with the generator off, so the fallback set and the 6 dB gain
// of setOperatingMode are not applied. Fields not set here keep the structure's defaults.
bool WooferExtensionGen2::startMeasurement (bool woofer, bool middle, bool tweeter)
{
    hnet::OperatingModeInputs inputs;
    inputs.measurement = true;
    inputs.woofer = woofer;
    inputs.middle = middle;
    inputs.tweeter = tweeter;
    return sendOperatingMode (inputs);
}

bool WooferExtensionGen2::prepareMeasurement (float masterLevelDb, int, bool bypassOn, bool sendCrossover, bool)
{
    if (! isOnline())
        return false;
    if (bypassOn)
        setBypass (true);
    if (sendCrossover)
        setCrossoverFrequency (0, true);
    engine->setMasterLevel (masterLevelDb);
    // The take stands only when the device took its measurement request (the capture's first report).
    return startMeasurement (false, false, false);
}

bool WooferExtensionGen2::prepareWooferMeasurement (float masterLevelDb, int, bool bypassOn, bool crossoverOne,
                                                    bool reloadMode, bool woofer, bool middle, bool tweeter)
{
    if (! isOnline())
        return false;
    // Read before the sequences below, which can store into this shelf; the last step uses it
    // again.
    const float highShelfFrequency = highShelves[0].frequency;
    if (bypassOn)
    {
        setBypass (true);
        sendNeutralSequence();
    }
    // Takes precedence over crossoverOne: with both set, the mode is loaded again and crossover 0
    // goes out, not 1.
    if (reloadMode)
    {
        if (bypassOn)
            setBypass (true);
        // With noStore false the mode's tables replace the kept banks, and where tables are loaded
        // the kept notch gains become 0. The neutral sequence has to run after it, because the
        // mode upload writes to the same notches.
        setBassExtensionMode (bassExtensionMode, false);
        setCrossoverFrequency (0, true);
        if (bypassOn)
            sendNeutralSequence();
    }
    else if (crossoverOne)
    {
        if (bypassOn)
        {
            setBypass (true);
            sendNeutralSequence();
        }
        setCrossoverFrequency (1, true);
    }
    // Gives the unit 200 ms after the filter and crossover frames before the gain is raised and
    // the measurement requested.
    platform::pause (kExtensionMeasurementSettleMs);
    setOptionalGain ((float) kMeasurementOptionalGainDb, true);
    engine->setMasterLevel (masterLevelDb);
    // The take stands only when the device took its measurement request; the shelf is flattened either way.
    const bool taken = startMeasurement (woofer, middle, tweeter);
    float freq = highShelfFrequency, gain = 0.0f;
    // Passes noStore false, so the kept gain of the first high shelf becomes 0 too.
    setHighShelf (0, &freq, &gain, false);
    return taken;
}

// ---- level, delay, gains, crossovers ----

bool WooferExtensionGen2::setTimeOfFlightCompensation (double ms, bool noStore)
{
    // The delay goes out with the video delay in bypass too.
    return storeAndSendDelay (ms, noStore, kExtensionMaxDelayMs, SumPrecision::Double, false);
}

int WooferExtensionGen2::getDelayHeadroom()
{
    return delayHeadroomMs (kExtensionMaxDelayMs);
}

bool WooferExtensionGen2::setCrossoverFrequency (int value, bool noStore)
{
    // The unit is told just 0 or 1, while the value itself is what gets kept: 80 is kept as 80 and
    // sent as 1; 0 and -1 are both sent as 0.
    const int sent = value > 0 ? 1 : 0;
    return storeThenSend (crossoverFrequency, value, noStore,
                          [sent] (HNetMessage& m, uint8_t a) { hnet::encodeCrossoverHz2 (m, a, sent); });
}

void WooferExtensionGen2::getBassExtension (int* mode, int* xoHz)
{
    if (mode != nullptr)
        *mode = bassExtensionMode;
    if (xoHz != nullptr)
        *xoHz = bassExtensionXO;
}

bool WooferExtensionGen2::setBassExtensionXO (int hz, bool noStore)
{
    // The value is kept even when the result is false: nothing is sent here, and the result says
    // merely whether the unit is online.
    if (! noStore)
        bassExtensionXO = hz;
    return isOnline();
}

bool WooferExtensionGen2::setGroupDelayCompensation (int value, bool noStore)
{
    // A kept value with no frame of its own, so the call succeeds offline too.
    if (! noStore)
        groupDelayCompensation = value;
    return true;
}

bool WooferExtensionGen2::getGroupDelayCompensation (int* value)
{
    if (value != nullptr)
        *value = groupDelayCompensation;
    return true;
}

bool WooferExtensionGen2::setStartupLevel (double dB)
{
    // The store request goes out only after the level parameter was accepted; a refused parameter
    // leaves the unit's memory alone.
    return sendStartupLevelParameter (dB) && sendGen2Store();
}

bool WooferExtensionGen2::setRatings (float flatness, float correlated)
{
    rateFlatness = flatness;
    rateCorrelated = correlated;
    return true;
}

bool WooferExtensionGen2::getRatings (float* flatness, float* correlated)
{
    if (flatness != nullptr)
        *flatness = rateFlatness;
    if (correlated != nullptr)
        *correlated = rateCorrelated;
    return true;
}

// ---- status ----

bool WooferExtensionGen2::isStoredSwitchOn()
{
    int status[8] {};
    double value = 0.0;
    // Tests bit 2 of the fourth status byte: 0x0C reads as on, 0x08 as off. A failed read also
    // gives false, so a caller cannot tell it from a switch that is off.
    return readStatus (status, &value) && (status[3] & 0x04) != 0;
}

// ---- shelves and notches ----

void WooferExtensionGen2::setShelf (bool low, int index, float* freqHz, float* gainDb, bool noStore)
{
    if (! validExtensionShelf (index) || freqHz == nullptr || gainDb == nullptr)
        return;
    // The flag picks the kept array and is also passed on, so that storage and the computed filter
    // shape stay in step.
    storeAndSendShelf ((low ? lowShelves : highShelves)[(size_t) index], low, index, freqHz, gainDb, noStore,
                       kDesignRate, kHighShelfSlopeDivisor);
}

void WooferExtensionGen2::setLowShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    setShelf (true, index, freqHz, gainDb, noStore);
}

void WooferExtensionGen2::setHighShelf (int index, float* freqHz, float* gainDb, bool noStore)
{
    setShelf (false, index, freqHz, gainDb, noStore);
}

void WooferExtensionGen2::getLowShelf (int index, float* freqHz, float* gainDb)
{
    if (validExtensionShelf (index))
        copyBandValues (lowShelves[(size_t) index], freqHz, gainDb);
}

void WooferExtensionGen2::getHighShelf (int index, float* freqHz, float* gainDb)
{
    if (validExtensionShelf (index))
        copyBandValues (highShelves[(size_t) index], freqHz, gainDb);
}

void WooferExtensionGen2::setNotch (int index, float* freqHz, float* gainDb, float* q, bool noStore)
{
    if (! validExtensionNotch (index) || freqHz == nullptr || gainDb == nullptr || q == nullptr)
        return;
    // Neither gain nor Q is held to a range; a Q that is not above 0 counts as 1 (the caller's stays).
    const float usedQ = *q > 0.0f ? *q : 1.0f;
    CoefficientBand& notch = biquadBank.bands[(size_t) index];
    if (! noStore)
    {
        notch.frequency = *freqHz;
        notch.gain = *gainDb;
        notch.q = usedQ;
    }
    // Set even with noStore true, since the coefficients below are worked out for the design rate.
    notch.sampleRate = kDesignRate;
    // The computed coefficients go straight to the unit and are not written into the bank, where
    // frequency, gain and Q are what describe a notch. Code that sends notches must therefore go
    // through setNotch.
    if (isOnline())
        sendGen2Biquad (index + kExtensionFirstNotchBand, biquad::peaking (*freqHz, *gainDb, usedQ, kExtensionDesignRateHz));
}

void WooferExtensionGen2::getNotch (int index, float* freqHz, float* gainDb, float* q)
{
    if (! validExtensionNotch (index))
        return;
    CoefficientBand& notch = biquadBank.bands[(size_t) index];
    // A rate of 0 means not known yet. No readback is made: once the unit is online, the design
    // rate is taken.
    if (notch.sampleRate == 0 && isOnline())
        notch.sampleRate = kDesignRate;
    if (freqHz != nullptr)
        *freqHz = notch.frequency;
    if (gainDb != nullptr)
        *gainDb = notch.gain;
    if (q != nullptr)
        *q = notch.q;
}

// Lists the bands to draw: the shelves, with a fixed Q of 0.5 in place of their kept one, and the
// first four notches. Room filters and the Bw and Fw banks are left out.
std::vector<FilterBand> WooferExtensionGen2::getFilterList()
{
    constexpr float kDrawnShelfQ = 0.5f;
    std::vector<FilterBand> list;
    for (const auto& shelf : lowShelves)
        appendDrawnBand (list, "LOWSHELF", shelf.frequency, shelf.gain, kDrawnShelfQ, shelf.rate);
    for (const auto& shelf : highShelves)
        appendDrawnBand (list, "HISHELF", shelf.frequency, shelf.gain, kDrawnShelfQ, shelf.rate);
    for (int i = 0; i < kFlatNotchCount; ++i)
    {
        const CoefficientBand& notch = biquadBank.bands[(size_t) i];
        appendDrawnBand (list, "NOTCH", notch.frequency, notch.gain, notch.q, notch.sampleRate);
    }
    return list;
}

// ---- bass-extension sets ----

void WooferExtensionGen2::uploadCoefficientBand (Bank bank, int index, const CoefficientBand& band, bool noStore)
{
    // The biquad bank shares its band numbers with the notches, hence the offset of 4; the other
    // banks go out under their own sub-command with the position unchanged. In both branches
    // storing comes before the online test, so an offline unit keeps the band for a later resend.
    if (bank == Bank::Biquad)
    {
        if (index < 0 || index >= kBiquadBandCount)
            return;
        if (! noStore)
            biquadBank.bands[(size_t) index] = band;
        if (isOnline())
            sendGen2Biquad (index + kExtensionFirstNotchBand, band.biquad());
        return;
    }

    // The band's own index is checked as well as the position it goes to.
    if (index < 0 || index >= kBankBandCount || (uint32_t) band.index >= (uint32_t) kBankBandCount)
        return;
    if (! noStore)
        (bank == Bank::Bw ? bwBank : fwBank).bands[(size_t) index] = band;
    if (! isOnline())
        return;
    const uint8_t sub = bank == Bank::Bw ? kBwSubCommand : kFwSubCommand;
    // When the encoder returns false, nothing is exchanged, though the band may already have been
    // kept above.
    if (hnet::encodeWooferExtensionCoefficients (*message, (uint8_t) address, sub, (uint8_t) index, band.biquad()))
        (void) exchangeMessage();   // the reply is not examined
}

// Covers the whole notch range, where sendFlatFirstBands stops after four. Frequency and Q are
// kept; with noStore false the kept gains become 0.
void WooferExtensionGen2::neutralNotches (bool noStore)
{
    for (int i = 0; i < kNotchCount; ++i)
    {
        const CoefficientBand& notch = biquadBank.bands[(size_t) i];
        float freq = notch.frequency, gain = 0.0f, q = notch.q;
        setNotch (i, &freq, &gain, &q, noStore);
    }
}

void WooferExtensionGen2::unitRoomFilters (bool noStore)
{
    for (int i = kFirstRoomFilter; i < kFirstRoomFilter + kRoomFilterCount; ++i)
    {
        // Built afresh with the same values as setDefaultFiltersAndBanks; with noStore false it
        // replaces the kept filter completely, coefficients included.
        CoefficientBand band = unitBand (i);
        band.sampleRate = kDesignRate;
        band.frequency = 100.0f;
        uploadCoefficientBand (Bank::Biquad, i, band, noStore);
    }
}

void WooferExtensionGen2::uploadUnitBanks (bool noStore)
{
    for (int j = 0; j < kBankBandCount; ++j)
        uploadCoefficientBand (Bank::Bw, j, unitBand (j), noStore);
    for (int j = 0; j < kBankBandCount; ++j)
        uploadCoefficientBand (Bank::Fw, j, unitBand (j), noStore);
}

// Clears the notches and room filters before loading the tables, so corrections made for an
// earlier set do not stay on top of the new one. With noStore false those corrections are lost
// from the kept values too.
void WooferExtensionGen2::uploadTables (Table bw, Table fw, bool noStore)
{
    neutralNotches (noStore);
    unitRoomFilters (noStore);
    for (int j = 0; j < kBankBandCount; ++j)
        uploadCoefficientBand (Bank::Bw, j, tableBand (bw, j), noStore);
    for (int j = 0; j < kBankBandCount; ++j)
        uploadCoefficientBand (Bank::Fw, j, tableBand (fw, j), noStore);
}

bool WooferExtensionGen2::setBassExtensionMode (int mode, bool noStore)
{
    // The mode is kept before anything is uploaded and without a range check. Values outside 0..4,
    // among them -1, load the fallback set.
    if (! noStore)
        bassExtensionMode = mode;
    switch (mode)
    {
        case 0: uploadComplementarySet (noStore); break;
        case 1: uploadContinuousSet (noStore); break;
        case 2: uploadBackSet (noStore); break;
        case 3: uploadSideSet (noStore); break;
        case 4: uploadFloorSet (noStore); break;
        default: uploadFallbackSet (noStore); break;
    }
    return true;
}

void WooferExtensionGen2::uploadComplementarySet (bool noStore)
{
    // The reset goes ahead of the uploads, as in sendAllSettings; sent after them, it would act on
    // the coefficients just loaded. This set is the same for each variant.
    sendCoefficientReset();
    neutralNotches (noStore);
    unitRoomFilters (noStore);
    uploadUnitBanks (noStore);
}

void WooferExtensionGen2::uploadContinuousSet (bool noStore)
{
    switch (variant())
    {
        case Variant::WooferSystem: uploadTables (Table::N920Bw1, Table::N920Fw1, noStore); break;
        case Variant::TwoBox: uploadTables (Table::V870Bw, Table::V870Fw, noStore); break;
        // Without tables nothing is sent or changed, so earlier notches, room filters and banks
        // remain.
        case Variant::Other: break;
    }
}

void WooferExtensionGen2::uploadBackSet (bool noStore)
{
    if (variant() == Variant::WooferSystem)
        uploadTables (Table::N920Bw2, Table::N920Fw2, noStore);
    else
        uploadContinuousSet (noStore);   // the two-box system has one set; the others none
}

void WooferExtensionGen2::uploadSideSet (bool noStore)
{
    // The variant is tested before the choice of tables, because only the woofer system has a set
    // of its own for this mode; the two-box system gets its single set again.
    if (variant() == Variant::WooferSystem)
        uploadTables (Table::N920Bw3, Table::N920Fw3, noStore);
    else
        uploadContinuousSet (noStore);
}

void WooferExtensionGen2::uploadFloorSet (bool noStore)
{
    if (variant() == Variant::WooferSystem)
        uploadTables (Table::N920Bw4, Table::N920Fw4, noStore);
    else
        uploadContinuousSet (noStore);
}

void WooferExtensionGen2::uploadFallbackSet (bool noStore)
{
    switch (variant())
    {
        // The same tables as mode 1, so for this variant the fallback and the continuous set
        // differ in the kept mode alone.
        case Variant::WooferSystem: uploadTables (Table::N920Bw1, Table::N920Fw1, noStore); break;
        case Variant::TwoBox:
            sendCoefficientReset();
            uploadContinuousSet (noStore);
            setInputMode (inputMode, false, false, true, noStore);
            // With noStore false this and the next step set the kept crossover values to 1,
            // replacing what a user or a record had set.
            setCrossoverFrequency (1, noStore);
            setBassExtensionXO (1, noStore);
            neutralNotches (noStore);
            break;
        case Variant::Other: break;
    }
}

// ---- woofer-system result ----

bool WooferExtensionGen2::importRiVozJson (juce::InputStream& in)
{
    rivoz::Result result;
    // Parsing fills a local result, so unreadable input leaves the unit and its kept values as
    // they were.
    if (! rivoz::readResult (in, result))
        return false;

    setCrossoverFrequency (0, false);
    setBassExtensionXO (1, false);
    // The default of 1 was stored just above, so a result without this value leaves 1, not the
    // setting from before the import.
    bassExtensionXO = result.crossoverToMain.value_or (bassExtensionXO);
    rateFlatness = result.rateFlatness;
    rateCorrelated = result.rateCorrelated;

    // Where each group's filters go: the bank, the first "ndx" taken and the last, and the
    // offset from "ndx" to the band.
    struct Target
    {
        const char* name;
        CoefficientBank* bank;
        int firstNdx, lastNdx, bandOffset;
    };
    // The biquad groups count in the unit's band numbers: "ndx" 4 becomes position 0 and 9 becomes
    // position 5. The Bw and Fw groups count from 0 and need no offset. Two names lead to the
    // biquad bank, the second with a range reaching to its end.
    const Target targets[] {
        { "bs_trim", &bwBank, 0, kBankBandCount - 1, 0 },
        { "md_trim", &fwBank, 0, kBankBandCount - 1, 0 },
        { "room_trim", &biquadBank, kExtensionFirstNotchBand, kExtensionFirstNotchBand + kFirstRoomFilter + kRoomFilterCount - 1,
          kExtensionFirstNotchBand },
        { "lowallpass_trim", &biquadBank, kExtensionFirstNotchBand, kExtensionFirstNotchBand + kBiquadBandCount - 1, kExtensionFirstNotchBand },
    };
    for (const auto& group : result.filterGroups)
        for (const auto& target : targets)
            if (group.name.equalsIgnoreCase (target.name))
                for (const auto& filter : group.filters)
                {
                    // A filter outside its target's range is passed over and the rest still load.
                    // This test is also what keeps the array access below within the bank.
                    if (filter.ndx < target.firstNdx || filter.ndx > target.lastNdx)
                        continue;
                    CoefficientBand band;
                    band.index = filter.ndx - target.bandOffset;
                    band.frequency = filter.frequency;
                    band.gain = filter.gain;
                    band.q = filter.q;
                    band.coefficients = filter.coefficients;
                    // Replaces the whole band, so when two filters name the same position the
                    // later one stays. Nothing is sent here: sendAllSettings does that, with the
                    // Bw and Fw banks only while the mode is 0 or above.
                    target.bank->bands[(size_t) band.index] = band;
                }
    calibrationStatusFlag = kExtensionCalibratedFromResult;
    return true;
}

// ---- setup record ----

bool WooferExtensionGen2::writeSetupRecord (juce::OutputStream& out)
{
    using namespace devicerecord;
    writeBlockStart (out);
    writeCommonRecordKeys (out, { CommonKey::Serial });
    writeRecordValue (out, ExtensionKey::model, modelCode);
    // Without a positive id the block holds just the serial and model between its start and end
    // lines.
    if (uniqueId > 0)
    {
        writeCommonRecordKeys (out, { CommonKey::GroupOn, CommonKey::LevelSensitivity, CommonKey::CalibrationLevel });
        writeRecordValue (out, ExtensionKey::optionalGain, formatInteger (optionalGain));
        writeCommonRecordKeys (out, { CommonKey::TimeOfFlight, CommonKey::VideoDelay, CommonKey::GroupSensitivity,
                                      CommonKey::GroupDelayCompensation, CommonKey::CalibrationGroupId,
                                      CommonKey::WooferSystemSerial, CommonKey::CalibrationStatusFlag,
                                      CommonKey::Input });
        writeRecordValue (out, ExtensionKey::crossover, formatInteger (crossoverFrequency));
        writeRecordValue (out, ExtensionKey::bassExtensionXO, formatInteger (bassExtensionXO));
        writeRecordValue (out, ExtensionKey::bassExtensionMode, formatInteger (bassExtensionMode));
        writeRecordValue (out, ExtensionKey::rateFlatness, formatDecimal (rateFlatness));
        writeRecordValue (out, ExtensionKey::rateCorrelated, formatDecimal (rateCorrelated));
        writeRecordValue (out, ExtensionKey::phaseCalibratedWith, phaseCalibratedWith);
        writeRecordValue (out, ExtensionKey::aesEbuChannel, formatInteger (aesEbuChannel[0]));
        writeBandBlocks (out, ExtensionKey::lowShelf, lowShelves.data(), kShelfCount, false);
        writeBandBlocks (out, ExtensionKey::highShelf, highShelves.data(), kShelfCount, false);
        for (int i = 0; i < kNotchCount; ++i)
        {
            const CoefficientBand& notch = biquadBank.bands[(size_t) i];
            // Numbered from 1, as the reader expects; the four value lines must follow directly,
            // because the reader takes them as the notch's values.
            writeRecordValue (out, ExtensionKey::notch, formatInteger (i + 1));
            writeRecordValue (out, RecordKey::frequency, formatDecimal (notch.frequency));
            writeRecordValue (out, RecordKey::gain, formatDecimal (notch.gain));
            writeRecordValue (out, RecordKey::q, formatDecimal (notch.q));
            writeRecordValue (out, RecordKey::rate, formatInteger (notch.sampleRate));
        }
        const auto writeCoefficientBlocks = [&] (const char* key, const CoefficientBank& bank, int first, int count) {
            for (int i = first; i < first + count; ++i)
            {
                // The number line and the "COEFF" line form a pair that must stay together.
                // Frequency, gain and Q of these bands are not written, so only their coefficients
                // come back from a record.
                writeRecordValue (out, key, formatInteger (i + 1));
                writeRecordValue (out, ExtensionKey::coefficients, coefficientText (bank.bands[(size_t) i]));
            }
        };
        writeCoefficientBlocks (ExtensionKey::roomFilter, biquadBank, kFirstRoomFilter, kRoomFilterCount);
        writeCoefficientBlocks (ExtensionKey::bwFilter, bwBank, 0, kBankBandCount);
        writeCoefficientBlocks (ExtensionKey::fwFilter, fwBank, 0, kBankBandCount);
    }
    writeBlockEnd (out);
    return true;
}

bool WooferExtensionGen2::readSetupRecord (juce::InputStream& in)
{
    using devicerecord::parseInteger;

    // A coefficient block: its number, then a "COEFF" line of exactly five parts; the band
    // (number - 1) must lie within 0..lastBand.
    const auto readCoefficients = [] (const juce::String& numberText, devicerecord::BlockReader& block,
                                      CoefficientBank& bank, int lastBand) {
        const int32_t n = parseInteger (numberText);
        juce::String key, value;
        // The next line is taken before the number is checked, so a block with a bad number is
        // consumed whole and its "COEFF" line does not reach the key handler.
        if (! block.next (key, value) || key != ExtensionKey::coefficients || n < 1 || n - 1 > lastBand)
            return;
        juce::StringArray parts;
        parts.addTokens (value, ";", "");
        if (parts.size() != 5)
            return;
        // Index and coefficients are all that change; the band's frequency, gain, Q and rate keep
        // the values they had before the read.
        CoefficientBand& band = bank.bands[(size_t) (n - 1)];
        band.index = n - 1;
        for (int i = 0; i < 5; ++i)
            band.coefficients[(size_t) i] = hnet::toSingle (parseLocaleFloat (parts[i]));
    };

    // Values go into the members line by line, so a read that fails partway leaves the earlier
    // lines applied. No frame is sent from this handler.
    return readRecordBlock (in, wooferSystemRecordKeys(), [&, this] (const juce::String& key, const juce::String& value,
                                                       devicerecord::BlockReader& block) {
        if (key == ExtensionKey::model)
            modelCode = value;
        else if (key == ExtensionKey::optionalGain)
            optionalGain = parseInteger (value);
        else if (key == ExtensionKey::crossover || key == ExtensionKey::crossoverSecondKey)
            crossoverFrequency = parseInteger (value);
        else if (key == ExtensionKey::bassExtensionXO)
            bassExtensionXO = parseInteger (value);
        else if (key == ExtensionKey::bassExtensionMode)
            bassExtensionMode = parseInteger (value);
        else if (key == ExtensionKey::aesEbuChannel)
            aesEbuChannel[0] = parseInteger (value);
        else if (key == ExtensionKey::rateFlatness)
            rateFlatness = (float) parseLocaleFloat (value);
        else if (key == ExtensionKey::rateCorrelated)
            rateCorrelated = (float) parseLocaleFloat (value);
        else if (key == ExtensionKey::phaseCalibratedWith)
            phaseCalibratedWith = value;
        else if (key == ExtensionKey::lowShelf)
            readBandBlock (value, block, lowShelves.data(), kShelfCount, false);
        else if (key == ExtensionKey::highShelf)
            readBandBlock (value, block, highShelves.data(), kShelfCount, false);
        else if (key == ExtensionKey::notch)
        {
            const int32_t n = parseInteger (value);
            // Taken before the range check, so the value lines of a refused notch number are used
            // up and not read as keys of the block.
            const juce::StringArray values = block.values (4);
            if (n < 1 || n > kNotchCount)
                return;
            CoefficientBand& notch = biquadBank.bands[(size_t) (n - 1)];
            float* fields[] { &notch.frequency, &notch.gain, &notch.q };
            // A short block is accepted: with two values, frequency and gain change while Q and
            // the rate stay as they were.
            for (int i = 0; i < 3 && i < values.size(); ++i)
                *fields[i] = hnet::toSingle (parseLocaleFloat (values[i]));
            if (values.size() > 3)
                notch.sampleRate = wholeNumber (parseLocaleFloat (values[3]));
        }
        else if (key == ExtensionKey::roomFilter)
            readCoefficients (value, block, biquadBank, kLastRecordRoomFilter);
        else if (key == ExtensionKey::bwFilter)
            readCoefficients (value, block, bwBank, kLastRecordBankBand);
        else if (key == ExtensionKey::fwFilter)
            readCoefficients (value, block, fwBank, kLastRecordBankBand);
        else if (key == ExtensionKey::bwDelayA)
            bwBank.delayA = (float) parseLocaleFloat (value);
        else if (key == ExtensionKey::bwDelayB)
            bwBank.delayB = (float) parseLocaleFloat (value);
        else if (key == ExtensionKey::fwDelayA)
            fwBank.delayA = (float) parseLocaleFloat (value);
        else if (key == ExtensionKey::fwDelayB)
            fwBank.delayB = (float) parseLocaleFloat (value);
    });
}
