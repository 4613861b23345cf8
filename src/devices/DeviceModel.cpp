/*
 * Gives the device classes a shared stock of stored values and the code that moves them between
 * files, calibration results and the network. Values come in from a setup record, a filter text or
 * a calibration object and land in the same fields, without being sent. Setters then put a value
 * into its field unless noStore is set, and send it once isOnline has confirmed the address.
 * Requests and replies share the one message object, so a reply has to be read before the next
 * request is encoded. The bypass flag changes what the level and delay senders put on the wire,
 * not what is stored.
 */
#include "DeviceModel.h"

#include "CalibrationImport.h"
#include "DeviceRecord.h"
#include "hnet/DeviceWord.h"
#include "hnet/Encoders.h"
#include "hnet/FilterFrames.h"
#include "hnet/hovHNetEngine.h"
#include "platform/TextDecoding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
// Lets the import lambdas run the notch limits only after a key that changed a notch. A level or
// shelf line may carry a number that also finds a notch, and that notch must stay untouched.
bool isNotchKey (filtertext::Key key)
{
    return key == filtertext::Key::NotchFrequencyHz || key == filtertext::Key::NotchGainDb || key == filtertext::Key::NotchQ;
}

// The deepest cut a filter row offers, notch or shelf. A filter text's notches and shelves are
// held to it, so a cut of thousands of dB cannot leave a band whose drawn filter is no number.
constexpr float kDeepestImportedCutDb = -20.0f;

// The class's own limits run first and the common floor last, so the floor holds whatever
// holdNotch did: a gain of -35 dB that it lets through ends as -20 dB. An empty holdNotch is
// allowed and leaves only the floor.
void holdImportedNotch (BiquadBand& notch, const std::function<void (BiquadBand&)>& holdNotch)
{
    if (holdNotch)
        holdNotch (notch);
    notch.gain = std::max (notch.gain, kDeepestImportedCutDb);
}

} // namespace

DeviceModel::DeviceModel() : message (std::make_unique<HNetMessage>())
{
    userEqBands.reserve (kUserEqBandCount);
    // Ids count from 1 and the frequency follows from them: id 1 starts at 0 Hz, id 2 at 100 Hz,
    // id 3 at 200 Hz. setUserEqBand relies on id - 1 being the position in the vector, so the
    // bands have to be appended in id order.
    for (int id = 1; id <= kUserEqBandCount; ++id)
        appendUserEqBand ("NOTCH", id, (id - 1) * 100.0, -10.0, 10.0, 48000.0);
}

// A copy for another group preset: it starts offline with a message of its own; the
// calibration's values come along only when asked for, and the class constructor sets the
// class name and decides which filter bands to keep.
DeviceModel::DeviceModel (const DeviceModel& source, bool withCalibration)
    : message (std::make_unique<HNetMessage>()),
      engine (source.engine),
      uniqueId (source.uniqueId),
      groupOn (source.groupOn),
      wooferSystemSerial (source.wooferSystemSerial),
      calibrationGroupId (source.calibrationGroupId),
      subwooferGroupId (source.subwooferGroupId),
      aesEbuChannel (source.aesEbuChannel),
      inputMode (source.inputMode),
      groupDelayCompensation (source.groupDelayCompensation)
{
    // The status flag travels together with the values it describes. A copy made without
    // calibration therefore keeps the initial flag as well, instead of claiming a calibration it
    // does not hold.
    if (withCalibration)
    {
        levelSensitivity = source.levelSensitivity;
        calibrationLevel = source.calibrationLevel;
        timeOfFlight = source.timeOfFlight;
        videoDelay = source.videoDelay;
        groupSensitivity = source.groupSensitivity;
        calibrationStatusFlag = source.calibrationStatusFlag;
    }
}

// Deleting the message needs HNetMessage to be a complete type, which it is at this point.
DeviceModel::~DeviceModel() = default;

// ---- setup-file record ----

bool DeviceModel::writeRecordLine (juce::OutputStream& out, const juce::String& key, const juce::String& value)
{
    return devicerecord::writeLine (out, key, value);
}

// The result is true for whatever line was read, so it cannot be used to detect the end of a
// record; readRecordBlock takes that from its BlockReader.
bool DeviceModel::parseRecordLine (juce::InputStream& in, juce::String& key, juce::String& value)
{
    devicerecord::readLine (in, key, value);
    return true;
}

void DeviceModel::writeBlockStart (juce::OutputStream& out)
{
    // The class name is the one the derived constructor has set, so a record can be written only
    // after that constructor has run.
    writeRecordLine (out, "Class:", className);
    writeRecordLine (out, devicerecord::kHyphenLine, {});
}

void DeviceModel::writeBlockEnd (juce::OutputStream& out)
{
    writeRecordLine (out, juce::String (devicerecord::kDataEndKey) + ":", {});
    writeRecordLine (out, " ", {});
}

void DeviceModel::writeRecordValue (juce::OutputStream& out, const char* key, const juce::String& value)
{
    // The key and its colon made in one string, as a written-out "Key:" literal would be.
    std::string keyWithColon (key);
    keyWithColon += ':';
    writeRecordLine (out, juce::String (keyWithColon.data(), keyWithColon.size()), value);
}

// The order of the list is the order of the lines in the file. Reading goes by name, so a class
// may choose its own order and leave keys out.
void DeviceModel::writeCommonRecordKeys (juce::OutputStream& out, std::initializer_list<CommonKey> keys)
{
    for (const CommonKey key : keys)
        writeRecordValue (out, commonKeyName (key), formatCommonKey (key));
}

// The one table of key names, used for writing and, through findCommonKey, for reading, so a
// renamed key changes in both directions at once.
const char* DeviceModel::commonKeyName (CommonKey key)
{
    switch (key)
    {
        case CommonKey::Serial: return RecordKey::serial;
        case CommonKey::LevelSensitivity: return RecordKey::levelSensitivity;
        case CommonKey::CalibrationLevel: return RecordKey::calibrationLevel;
        case CommonKey::TimeOfFlight: return RecordKey::timeOfFlight;
        case CommonKey::VideoDelay: return RecordKey::videoDelay;
        case CommonKey::GroupSensitivity: return RecordKey::groupSensitivity;
        case CommonKey::GroupDelayCompensation: return RecordKey::groupDelayCompensation;
        case CommonKey::WooferSystemSerial: return RecordKey::wooferSystemSerial;
        case CommonKey::CalibrationGroupId: return RecordKey::calibrationGroupId;
        case CommonKey::SubwooferGroupId: return RecordKey::subwooferGroupId;
        case CommonKey::CalibrationStatusFlag: return RecordKey::calibrationStatusFlag;
        case CommonKey::Input: return RecordKey::input;
        case CommonKey::GroupOn: return RecordKey::groupOn;
    }
    return "";
}

bool DeviceModel::findCommonKey (const juce::String& name, CommonKey& key)
{
    // Walks the enumeration by number, which needs Serial to stay the first enumerator, GroupOn
    // the last, and the ones between without gaps. A key added after GroupOn would be written but
    // not recognised here.
    for (int k = (int) CommonKey::Serial; k <= (int) CommonKey::GroupOn; ++k)
        if (name == commonKeyName ((CommonKey) k))   // exact, case-sensitive
        {
            key = (CommonKey) k;
            return true;
        }
    // The output key is left as it was when no name matches, so callers must test the result
    // before they use it.
    return false;
}

// Counterpart of readCommonKey: a new key needs a case in both, and a text form here that the
// parser chosen there can read back.
juce::String DeviceModel::formatCommonKey (CommonKey key) const
{
    using namespace devicerecord;
    switch (key)
    {
        case CommonKey::Serial: return formatInteger (uniqueId);
        case CommonKey::LevelSensitivity: return formatDecimal (levelSensitivity);
        case CommonKey::CalibrationLevel: return formatDecimal (calibrationLevel);
        case CommonKey::TimeOfFlight: return formatDecimal (timeOfFlight);
        case CommonKey::VideoDelay: return formatDecimal (videoDelay);
        case CommonKey::GroupSensitivity: return formatDecimal (groupSensitivity);
        case CommonKey::GroupDelayCompensation: return formatInteger (groupDelayCompensation);
        case CommonKey::WooferSystemSerial: return wooferSystemSerial;
        case CommonKey::CalibrationGroupId: return formatInteger (calibrationGroupId);
        case CommonKey::SubwooferGroupId: return formatInteger (subwooferGroupId);
        case CommonKey::CalibrationStatusFlag: return formatInteger (calibrationStatusFlag);
        case CommonKey::Input: return formatInteger (inputMode);
        case CommonKey::GroupOn: return formatFlag (groupOn);
    }
    return {};
}

// Changes just the one field and sends nothing. Fields whose keys do not occur in a record keep
// the values they had before reading.
void DeviceModel::readCommonKey (CommonKey key, const juce::String& value)
{
    using namespace devicerecord;
    switch (key)
    {
        case CommonKey::Serial: uniqueId = parseInteger (value); break;
        case CommonKey::LevelSensitivity: levelSensitivity = parseLocaleFloat (value); break;
        case CommonKey::CalibrationLevel: calibrationLevel = parseLocaleFloat (value); break;
        case CommonKey::TimeOfFlight: timeOfFlight = parseLocaleFloat (value); break;
        case CommonKey::VideoDelay: videoDelay = parseInteger (value); break;
        case CommonKey::GroupSensitivity: groupSensitivity = (float) parseDotDecimal (value); break;   // already single precision
        case CommonKey::GroupDelayCompensation: groupDelayCompensation = parseInteger (value); break;
        case CommonKey::WooferSystemSerial: wooferSystemSerial = value; break;
        case CommonKey::CalibrationGroupId: calibrationGroupId = parseInteger (value); break;
        case CommonKey::SubwooferGroupId: subwooferGroupId = parseInteger (value); break;
        case CommonKey::CalibrationStatusFlag: calibrationStatusFlag = parseInteger (value); break;
        case CommonKey::Input: inputMode = parseInteger (value); break;
        case CommonKey::GroupOn: groupOn = parseFlag (value); break;
    }
}

bool DeviceModel::writeSetupRecord (juce::OutputStream& out)
{
    writeBlockStart (out);
    // The base record lists all the common keys, matching the full key set that readSetupRecord
    // accepts.
    writeCommonRecordKeys (out, { CommonKey::Serial, CommonKey::LevelSensitivity, CommonKey::CalibrationLevel,
                                  CommonKey::TimeOfFlight, CommonKey::VideoDelay, CommonKey::GroupSensitivity,
                                  CommonKey::GroupDelayCompensation, CommonKey::WooferSystemSerial,
                                  CommonKey::CalibrationGroupId, CommonKey::SubwooferGroupId,
                                  CommonKey::CalibrationStatusFlag, CommonKey::Input, CommonKey::GroupOn });
    writeBlockEnd (out);
    return true;
}

// Sorts each line of a block: a common key that the class accepts goes into its field, and
// anything else goes to readOwnKey. That includes common keys outside the given set, so a class
// can treat such a key in its own way. The block reader is handed on because an own key may have
// further value lines, as a band has. Without a readOwnKey such lines are dropped.
bool DeviceModel::readRecordBlock (juce::InputStream& in, CommonKeySet commonKeys, const OwnRecordKeyReader& readOwnKey)
{
    devicerecord::BlockReader block (in);
    juce::String key, value;
    while (block.next (key, value))
    {
        CommonKey common;
        if (findCommonKey (key, common) && commonKeys.contains (common))
            readCommonKey (common, value);
        else if (readOwnKey)
            readOwnKey (key, value, block);
    }
    // Values are applied line by line as they are read, so a result of false does not mean the
    // model is unchanged.
    return block.ended();
}

bool DeviceModel::readSetupRecord (juce::InputStream& in)
{
    return readRecordBlock (in, CommonKeySet::all());
}

// Writes each band as its number followed by its values. readBandBlock takes the values by
// position, so their order and the withQ choice must be the same on both sides.
void DeviceModel::writeBandBlocks (juce::OutputStream& out, const char* key, const BiquadBand* bands, int count,
                                   bool withQ)
{
    using namespace devicerecord;
    for (int i = 0; i < count; ++i)
    {
        const BiquadBand& band = bands[i];
        // Band numbers in the file count from 1: bands[2] is written under number 3.
        writeRecordValue (out, key, formatInteger ((int64_t) i + 1));
        writeRecordValue (out, RecordKey::frequency, formatDecimal (band.frequency));
        writeRecordValue (out, RecordKey::gain, formatDecimal (band.gain));
        if (withQ)
            writeRecordValue (out, RecordKey::q, formatDecimal (band.q));
        writeRecordValue (out, RecordKey::rate, formatInteger (band.rate));
    }
}

void DeviceModel::readBandBlock (const juce::String& numberText, devicerecord::BlockReader& block, BiquadBand* bands,
                                 int count, bool withQ)
{
    using namespace devicerecord;
    // The number is checked before it is used: a file may hold any integer.
    const int32_t n = parseInteger (numberText);
    // The values are taken from the block before the number is judged. The lines of a refused band
    // are thus passed over with it and do not reach the caller as keys of their own.
    const juce::StringArray values = block.values (withQ ? 4 : 3);
    if (n < 1 || n > count)
        return;

    BiquadBand& band = bands[n - 1];
    int next = 0;
    // Moves on by one position even when the value is missing, and a missing value leaves its
    // field alone. With only two values present, frequency and gain are set while Q and rate keep
    // what they had.
    const auto decimal = [&] (float& field) {
        if (next < values.size())
            field = hnet::toSingle (parseLocaleFloat (values[next]));
        ++next;
    };
    decimal (band.frequency);
    decimal (band.gain);
    if (withQ)
        decimal (band.q);
    // By now next is 3 with Q and 2 without, the place of the rate in either layout.
    if (next < values.size())
        band.rate = parseInteger (values[next]);
}

// A rate of 0 marks a band as not yet read, which is what readGen2BandOnce looks for. Numbers
// outside 1 to count are ignored.
void DeviceModel::forgetBandRate (const juce::String& numberText, BiquadBand* bands, int count)
{
    const int32_t n = devicerecord::parseInteger (numberText);
    if (n >= 1 && n <= count)
        bands[n - 1].rate = 0;
}

// Leaves out the group delay compensation, the woofer system serial and the subwoofer group id. If
// one of these turns up in a record, readRecordBlock passes it to the class's own key reader.
DeviceModel::CommonKeySet DeviceModel::monitorRecordKeys()
{
    return { CommonKey::Serial,           CommonKey::LevelSensitivity,      CommonKey::CalibrationLevel,
             CommonKey::TimeOfFlight,     CommonKey::VideoDelay,            CommonKey::GroupSensitivity,
             CommonKey::CalibrationGroupId, CommonKey::CalibrationStatusFlag, CommonKey::Input,
             CommonKey::GroupOn };
}

// The same set as for monitors, except that the subwoofer group id takes the place of the
// calibration group id.
DeviceModel::CommonKeySet DeviceModel::subwooferRecordKeys()
{
    return { CommonKey::Serial,         CommonKey::LevelSensitivity,      CommonKey::CalibrationLevel,
             CommonKey::TimeOfFlight,   CommonKey::VideoDelay,            CommonKey::GroupSensitivity,
             CommonKey::SubwooferGroupId, CommonKey::CalibrationStatusFlag, CommonKey::Input,
             CommonKey::GroupOn };
}

// ---- filter-text import ----

bool DeviceModel::parseFilterText (juce::InputStream& in, juce::String& key, juce::String& value)
{
    filtertext::readLine (in, key, value);
    return true;
}

// The common loop of both imports: splits the stream into key and value, classifies the key and
// leaves the effect to apply. Keys it cannot classify are passed on too, so apply has to cope with
// Key::Unknown.
void DeviceModel::readFilterTextLines (
    juce::InputStream& in, const std::function<void (const filtertext::KeyInfo& key, const juce::String& value)>& apply)
{
    // A filter text is read whole from its start, so a byte-order mark there is no key's.
    platform::skipByteOrderMark (in);
    const auto totalLength = in.getTotalLength();   // asked once: it is a system call on a file
    juce::String key, value;
    // JUCE reports a negative total length when a stream cannot tell its size; no line is read
    // from such a stream.
    while (totalLength >= 0 && totalLength - in.getPosition() > 0)
    {
        parseFilterText (in, key, value);
        apply (filtertext::classifyKey (key), value);
    }
    // Set after the last line, whatever the lines held. Status 1 is one of the two that
    // markCalibrationModified later raises, here to 2.
    calibrationStatusFlag = 1;
}

void DeviceModel::importMonitorFilterText (juce::InputStream& in, BiquadBand* lowShelves, BiquadBand* highShelves,
                                           int shelfCount, const ShelfGainCeiling& shelfCeiling, BiquadBand* notches,
                                           int notchCount, const NotchHold& holdNotch)
{
    // Turns the plain array into a lookup by notch number: number 1 gives notches[0], while 0 or a
    // number above notchCount gives null, which the other overload skips.
    importMonitorFilterText (in, lowShelves, highShelves, shelfCount, shelfCeiling, [notches, notchCount] (int number) {
        const int n = number - 1;
        return n >= 0 && n < notchCount ? &notches[n] : nullptr;
    }, holdNotch);
}

// Classes whose notches do not lie in one array in text order supply notchOf, which maps a number
// from the text to a band or to null. It is called for every line, also for keys that have no
// notch number, so it must accept any integer.
void DeviceModel::importMonitorFilterText (juce::InputStream& in, BiquadBand* lowShelves, BiquadBand* highShelves,
                                           int shelfCount, const ShelfGainCeiling& shelfCeiling,
                                           const FilterTextNotch& notchOf, const NotchHold& holdNotch)
{
    using filtertext::Key;
    readFilterTextLines (in, [&] (const filtertext::KeyInfo& info, const juce::String& value) {
        const float number = hnet::toSingle (parseLocaleFloat (value));
        // Shelves 1 and 2 of the text are the high shelves, 3 and 4 the low ones.
        const int n = info.number - 1;
        // With a shelfCount of 2, number 1 gives highShelves[0] and number 3 gives n = 2, hence
        // lowShelves[0]. Number 0 or 5 finds no shelf, and with a shelfCount of 0 none is ever
        // found, so the shelf pointers may then be null.
        const bool low = n >= shelfCount;
        const int shelfIndex = low ? n - shelfCount : n;
        BiquadBand* shelf = n >= 0 && n < 2 * shelfCount ? &(low ? lowShelves : highShelves)[shelfIndex] : nullptr;
        BiquadBand* notch = notchOf (info.number);

        switch (info.key)
        {
            // The text has seconds and the field milliseconds: 0.0025 becomes 2.5. The value is
            // stored as read, without a range.
            case Key::TimeOfFlightS: timeOfFlight = parseLocaleFloat (value) * 1000.0; break;
            case Key::LevelDb: levelSensitivity = parseLocaleFloat (value); break;
            case Key::ShelfFrequencyHz: if (shelf != nullptr) shelf->frequency = number; break;
            case Key::ShelfGainDb:
                // The ceiling may differ from shelf to shelf, so it is asked for by side and
                // index. It must not lie below the -20 dB floor, because std::clamp requires its
                // lower bound not to exceed the upper one.
                if (shelf != nullptr)
                    shelf->gain = std::clamp (number, kDeepestImportedCutDb, shelfCeiling (low, shelfIndex));
                break;
            case Key::NotchFrequencyHz: if (notch != nullptr) notch->frequency = number; break;
            case Key::NotchGainDb: if (notch != nullptr) notch->gain = number; break;
            case Key::NotchQ: if (notch != nullptr) notch->q = number; break;
            case Key::Model:           // "[Model]", "[Shelf_Offset_dB]" and the rest are ignored
            case Key::ShelfOffsetDb:
            case Key::BassRollOff:
            case Key::Unknown: break;
        }
        // Runs after each key of a notch, so the limits hold in whatever order the keys come. The
        // callback therefore sees bands that are only partly filled, with the remaining fields
        // still holding their earlier values.
        if (notch != nullptr && isNotchKey (info.key))
            holdImportedNotch (*notch, holdNotch);
    });
}

// Differs from the monitor import in that there are no shelves to fill, the level may get a fixed
// offset, and a roll-off setting can be taken over. A null rollOff makes the import skip that key.
void DeviceModel::importSubwooferFilterText (juce::InputStream& in, BiquadBand* notches, int notchCount,
                                             std::optional<double> levelOffsetDb, int* rollOff, const NotchHold& holdNotch)
{
    using filtertext::Key;
    readFilterTextLines (in, [&] (const filtertext::KeyInfo& info, const juce::String& value) {
        const int n = info.number - 1;
        BiquadBand* notch = n >= 0 && n < notchCount ? &notches[n] : nullptr;
        const float number = hnet::toSingle (parseLocaleFloat (value));
        switch (info.key)
        {
            case Key::TimeOfFlightS: timeOfFlight = 0.0; break;   // the subwoofer keeps no measured delay
            case Key::LevelDb:
                levelSensitivity = parseLocaleFloat (value);
                // With a level of -4 in the text and an offset of 6, the stored level is 2.
                if (levelOffsetDb.has_value())
                    levelSensitivity = levelSensitivity + *levelOffsetDb;
                break;
            // Subtracts from the level stored so far, while the level key assigns it. The offset
            // thus counts when its line follows the level: level -3 and then offset 2 give -5.
            case Key::ShelfOffsetDb: levelSensitivity -= number; break;
            case Key::BassRollOff: if (rollOff != nullptr) *rollOff = wholeNumber (parseLocaleFloat (value)); break;
            case Key::NotchFrequencyHz: if (notch != nullptr) notch->frequency = number; break;
            case Key::NotchGainDb: if (notch != nullptr) notch->gain = number; break;
            case Key::NotchQ: if (notch != nullptr) notch->q = number; break;
            case Key::Model:
            case Key::ShelfFrequencyHz:
            case Key::ShelfGainDb:
            case Key::Unknown: break;
        }
        // As in the monitor import, limits are applied after each notch key and not once at the
        // end.
        if (notch != nullptr && isNotchKey (info.key))
            holdImportedNotch (*notch, holdNotch);
    });
}

// ---- base behaviour of the slots most classes leave alone ----

juce::String DeviceModel::getSerialText()
{
    return juce::String ((juce::int64) uniqueId);
}

// From here on, the base versions do nothing. A result of false tells the caller that the class
// has no such function, and nothing is stored or sent.
bool DeviceModel::prepareWooferMeasurement (float, int, bool, bool, bool, bool, bool, bool)
{
    return false;
}

void DeviceModel::setAesEbuChannels8 (int, int, int, int, int, int, int, int, bool, bool)
{
}

bool DeviceModel::getPassThrough (bool*)
{
    return false;
}

void DeviceModel::setPassThrough (bool, bool)
{
}

void DeviceModel::setRollOff (int, bool)
{
}

// The pointer is not written, so a caller that passes one has to initialise its variable first.
int DeviceModel::getRollOff (int*)
{
    return 0;
}

void DeviceModel::getBassExtension (int* mode, int* xoHz)
{
    // Unlike the other base getters with output pointers, this one writes zeros, so the caller
    // gets defined values without initialising them.
    if (mode != nullptr)
        *mode = 0;
    if (xoHz != nullptr)
        *xoHz = 0;
}

bool DeviceModel::setBassExtensionMode (int, bool)
{
    return false;
}

bool DeviceModel::setBassExtensionXO (int, bool)
{
    return false;
}

int DeviceModel::getPhase (int*)
{
    return 0;
}

void DeviceModel::setPhase (int, bool)
{
}

juce::String DeviceModel::getPhaseCalibratedWith()
{
    return {};
}

void DeviceModel::setPhaseCalibratedWith (const juce::String&)
{
}

// Leaves the caller's five values as they are and has no result that would say so.
void DeviceModel::getLfeSettings (int*, int*, int*, int*, int*)
{
}

void DeviceModel::setLfeSettings (int, int, int, int, int, bool)
{
}

bool DeviceModel::setGroupDelayCompensation (int, bool)
{
    return false;
}

bool DeviceModel::getGroupDelayCompensation (int*)
{
    return false;
}

// storeAndSendPhaseDelay calls this for any class that uses it and ignores the result, so a class
// without the function only lets the call pass.
bool DeviceModel::setSubwooferAux (bool, bool)
{
    return false;
}

bool DeviceModel::getSubwooferAux (bool*)
{
    return false;
}

void DeviceModel::setOutputNumber (int)
{
}

int DeviceModel::getOutputNumber()
{
    return 0;
}

bool DeviceModel::setMultiChannelAesEbu (int, bool)
{
    return false;
}

bool DeviceModel::getMultiChannelAesEbu (int*)
{
    return false;
}

bool DeviceModel::setLevelCalibrationSignal (bool)
{
    return false;
}

bool DeviceModel::setRatings (float, float)
{
    return false;
}

bool DeviceModel::getRatings (float*, float*)
{
    return false;
}

// An empty list means that there is no filter to draw.
std::vector<FilterBand> DeviceModel::getFilterList()
{
    return {};
}

// ---- non-virtual members ----

void DeviceModel::markCalibrationModified()
{
    // Raises 1 to 2 and 3 to 4, where 1 comes from a filter text and 3 from a calibration object.
    // The even values are left alone, so calling this again after further edits changes nothing.
    if (calibrationStatusFlag == 1 || calibrationStatusFlag == 3)
        ++calibrationStatusFlag;
}

// More than a query: it compares the engine's entry for the address with this model's unique id
// and forgets the address when they differ. After that the model stays offline until an address is
// assigned again. Callers that go on to send can rely on a non-null engine and an address from 1
// to 255.
bool DeviceModel::isOnline()
{
    if (engine == nullptr || address == 0)
        return false;

    // The table has one entry per one-byte address; any other address cannot be held.
    const bool inTable = address > 0 && address <= 0xFF;
    if (inTable && engine->getUniqueId (address) == (uint32_t) uniqueId)
        return true;

    address = 0;
    return false;
}

// Sends whatever was last encoded into the message and leaves the reply in its rx buffer. The
// caller has to encode the request first and read the reply before the next one.
bool DeviceModel::exchangeMessage()
{
    if (engine == nullptr)
        return false;
    (void) engine->exchange (*message);   // the reply's status decides
    return hnet::isAcknowledged (message->rx);
}

bool DeviceModel::sendRequestWhenOnline (HNetCommand command, std::initializer_list<uint8_t> payload)
{
    // Has to come before the encoding, since isOnline may reset the address and also guarantees
    // that it fits the one byte it is cast to.
    if (! isOnline())
        return false;
    hnet::encodeRequest (*message, (uint8_t) address, command, payload);
    return exchangeMessage();
}

// Does not check isOnline itself, so the caller must have done so. When the frame cannot be built,
// nothing is exchanged.
void DeviceModel::sendGen2Biquad (int band, const hnet::BiquadFloats& biquad)
{
    if (hnet::Gen2BiquadFrame (*message, (uint8_t) address, (uint8_t) band, biquad))
        (void) exchangeMessage();   // the reply is not read
}

bool DeviceModel::readGen2BandRate (int band, int32_t& rate)
{
    hnet::encodeFilterRead (*message, (uint8_t) address, (uint8_t) band, hnet::FilterReadback::Gen2Band);
    (void) exchangeMessage();   // the parse checks the reply's status
    return hnet::parseFilterReadSampleRate (message->rx, rate);
}

// Performs the read only while the stored rate is 0, so later calls return at once until
// forgetBandRate clears it.
void DeviceModel::readGen2BandOnce (BiquadBand& stored, int band, int32_t designRate)
{
    if (stored.rate != 0 || ! isOnline())
        return;
    // The rate the bands are designed for is what gets stored; the one in the reply is dropped.
    // Setting it before the exchange means a failed read is not repeated.
    stored.rate = designRate;
    int32_t unusedRate = 0;
    (void) readGen2BandRate (band, unusedRate);
}

bool DeviceModel::readGen1BandRate (uint8_t subCommand, int band, int32_t& rate)
{
    hnet::encodeFilterRead (*message, (uint8_t) address, (uint8_t) band, subCommand);
    (void) exchangeMessage();   // the parse checks the reply's status and length
    return hnet::parseFilterReadSampleRate (message->rx, rate);
}

// Copies reply bytes 2 to 5 into statusBytes, which needs room for four ints. Null is allowed and
// makes this a plain test of whether the device answers.
bool DeviceModel::readGen1Status (int* statusBytes)
{
    constexpr uint8_t kStatusRead = 0x04;
    constexpr int kStatusByteCount = 4;
    constexpr int kFirstStatusByte = 2;
    if (! sendRequestWhenOnline (HNetCommand::Control, { kStatusRead }))
        return false;
    if (statusBytes != nullptr)
        for (int i = 0; i < kStatusByteCount; ++i)
            statusBytes[i] = replyByte (kFirstStatusByte + i);
    return true;
}

bool DeviceModel::sendGen1Store()
{
    return sendRequestWhenOnline (HNetCommand::Memory, { 0x17, 0x02 });
}

uint8_t DeviceModel::replyByte (int index) const
{
    // The reply's length counts CRC and end flag after its data.
    const HNetBuffer& reply = message->rx;
    // With a reply length of 9 the readable indices are 0 to 5. Anything beyond reads 0, which a
    // caller cannot tell from a real 0 byte.
    return index >= 0 && index < reply.length - 3 && index < reply.capacity ? reply.data[(size_t) index] : 0;
}

std::vector<FilterBand> DeviceModel::notchFilterList (const BiquadBand* bands, int count)
{
    std::vector<FilterBand> list;
    // A negative count is raised to 0 first, because cast to size_t it would ask for an enormous
    // reservation. The loop then does not run.
    list.reserve ((size_t) std::max (count, 0));
    for (int i = 0; i < count; ++i)
        appendDrawnBand (list, "NOTCH", bands[i].frequency, bands[i].gain, bands[i].q, bands[i].rate);
    return list;
}

FilterBand DeviceModel::computedBand (const char* type, int id, double frequencyHz, double gainDb, double q,
                                     double sampleRate)
{
    FilterBand band;
    band.id = id;
    band.type = type;
    band.frequency = frequencyHz;
    band.gain = gainDb;
    band.q = q;
    band.sampleRate = sampleRate;
    // Works from the fields set above, so it has to stay the last step before the band is
    // returned.
    band.calculateCoefficients();
    return band;
}

void DeviceModel::appendDrawnBand (std::vector<FilterBand>& list, const char* type, float frequencyHz, float gainDb,
                                   float q, int32_t rate)
{
    // The id is the list's size before the append, so drawn bands count from 0 in drawing order.
    // User EQ bands, by contrast, count from 1.
    list.push_back (computedBand (type, (int) list.size(), frequencyHz, gainDb, q, rate));
}

void DeviceModel::copyBandValues (const BiquadBand& band, float* freqHz, float* gainDb, float* q)
{
    if (freqHz != nullptr)
        *freqHz = band.frequency;
    if (gainDb != nullptr)
        *gainDb = band.gain;
    if (q != nullptr)
        *q = band.q;
}

// Each setter takes copies: it writes its clamped values back, which the stored ones must take
// only through the setter's own store (flat filters leave them as they are).
void DeviceModel::sendNotchesThroughSetter (const BiquadBand* bands, int count, bool flat)
{
    for (int i = 0; i < count; ++i)
    {
        // A flat notch keeps its stored frequency and Q and only has its gain set to 0. The flat
        // flag is also passed as the setter's last argument, so the zero gain does not replace the
        // stored one.
        float freq = bands[i].frequency, gain = flat ? 0.0f : bands[i].gain, q = bands[i].q;
        setNotch (i, &freq, &gain, &q, flat);
    }
}

void DeviceModel::sendShelvesThroughSetters (const BiquadBand* lowShelves, const BiquadBand* highShelves, int count,
                                             bool flat)
{
    for (int i = 0; i < count; ++i)
    {
        float freq = lowShelves[i].frequency, gain = flat ? 0.0f : lowShelves[i].gain;
        setLowShelf (i, &freq, &gain, flat);
    }
    for (int i = 0; i < count; ++i)
    {
        float freq = highShelves[i].frequency, gain = flat ? 0.0f : highShelves[i].gain;
        setHighShelf (i, &freq, &gain, flat);
    }
}

void DeviceModel::sendBypassDelayAndLevel (bool on)
{
    // Set before the setters run, because the senders read it: storeAndSendLevel leaves out the
    // group sensitivity while it is true. The setters below are called with noStore, so the stored
    // delay and level survive the bypass.
    bypass = on;
    (void) setTimeOfFlightCompensation (0.0, true);
    if (on)
    {
        setLevelSensitivity (0.0, true);
        (void) setOptionalGain (0.0f, true);
    }
}

void DeviceModel::restoreBandValues (BiquadBand* bands, const BiquadBand* saved, int count)
{
    // The rate is taken from the current band and not from the saved one, so a restore brings back
    // only the filter values and does not undo what is known about the band's rate.
    for (int i = 0; i < count; ++i)
        bands[i] = { saved[i].frequency, saved[i].gain, saved[i].q, bands[i].rate };
}

void DeviceModel::importNotchCalibration (const juce::var& speaker, BiquadBand* notches, int count)
{
    importShelfAndNotchCalibration (speaker, nullptr, nullptr, 0, notches, count);
}

void DeviceModel::importShelfAndNotchCalibration (const juce::var& speaker, BiquadBand* lowShelves,
                                                  BiquadBand* highShelves, int shelfCount, BiquadBand* notches,
                                                  int notchCount)
{
    // The rule is found by class name. Without one the whole object is ignored, including its
    // delay and level, and the status flag stays as it is.
    const auto* rule = calibrationimport::findPlacementRule (className);
    if (rule == nullptr)
        return;
    // The target points straight into this model's fields, so the import changes them in place;
    // sending them is up to the caller.
    calibrationimport::ImportTarget target;
    target.timeOfFlightMs = &timeOfFlight;
    target.levelSensitivityDb = &levelSensitivity;
    target.calibrationStatusFlag = &calibrationStatusFlag;
    // Without shelves the target keeps its null arrays with a count of 0, which is why
    // importNotchCalibration can pass null pointers.
    if (shelfCount > 0)
    {
        target.lowShelves = { lowShelves, shelfCount };
        target.highShelves = { highShelves, shelfCount };
    }
    target.notches = { notches, notchCount };
    calibrationimport::applySpeakerResult (speaker, *rule, target);
}

void DeviceModel::appendUserEqBand (const char* type, int id, double frequencyHz, double gainDb, double q,
                                    double sampleRate)
{
    userEqBands.push_back (computedBand (type, id, frequencyHz, gainDb, q, sampleRate));
}

// There is one backup slot: a second backup replaces the first, and a restore does not empty it.
// Neither call sends anything, so restored values reach the device only with the next send.
void DeviceModel::backupLevelAndDelay()
{
    backupLevelSensitivity = levelSensitivity;
    backupTimeOfFlight = timeOfFlight;
}

void DeviceModel::restoreLevelAndDelay()
{
    levelSensitivity = backupLevelSensitivity;
    timeOfFlight = backupTimeOfFlight;
}

// ---- the setter convention ----

namespace
{
double heldTo (double value, double low, double high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

// The sum is formed in double and rounded at most once, at the end. Rounding the parts first could
// change the last digit that is sent.
double DeviceModel::roundedSum (double sum, SumPrecision precision)
{
    return precision == SumPrecision::Single ? (double) hnet::toSingle (sum) : sum;
}

// The stored level is the bare dB argument; the offset and group sensitivity are added only to
// what is sent. With dB -5, offset -2 and group sensitivity -3 the device gets -10, or -7 in
// bypass, while -5 is stored.
void DeviceModel::storeAndSendLevel (double dB, bool noStore, SumPrecision precision, double offsetDb)
{
    (void) storeThenSend (levelSensitivity, dB, noStore, [this, dB, precision, offsetDb] (HNetMessage& m, uint8_t a) {
        const double level = offsetDb + dB;
        hnet::encodeLevel (m, a, roundedSum (bypass ? level : level + groupSensitivity, precision));
    });
}

// Stores the delay within 0 to maxMs and sends it with the video delay added, held to the same
// range. With 12 ms, a video delay of 5 and a maximum of 15, 12 is stored and 15 sent. An argument
// of -4 with a video delay of 10 stores 0 but sends 6.
bool DeviceModel::storeAndSendDelay (double ms, bool noStore, double maxMs, SumPrecision precision, bool zeroInBypass)
{
    // The sum uses the argument itself, not the value held to the range.
    return storeThenSend (timeOfFlight, heldTo (ms, 0.0, maxMs), noStore,
                          [this, ms, maxMs, precision, zeroInBypass] (HNetMessage& m, uint8_t a) {
                              const double sent = bypass && zeroInBypass ? 0.0 : ms + videoDelay;
                              hnet::encodeDelay (m, a, heldTo (roundedSum (sent, precision), 0.0, maxMs));
                          });
}

// For classes that express phase as extra delay. An empty result means the device was offline and
// nothing was sent; otherwise the result tells how the delay request went.
std::optional<bool> DeviceModel::storeAndSendPhaseDelay (PhaseAsDelay& phase, double ms, bool noStore, double maxMs)
{
    if (! noStore)
        timeOfFlight = std::clamp (ms, 0.0, maxMs);
    // Remembered even with noStore or offline, because storeAndSendPhase repeats the delay with
    // this value when the phase changes.
    phase.lastTimeOfFlightMs = ms;
    if (! isOnline())
        return std::nullopt;
    (void) setSubwooferAux (phase.effectivePhaseDeg < 0, noStore);
    // The frame's delay combines the time of flight with the phase and the video delay. The sign
    // of the phase has already gone out through setSubwooferAux above.
    const double delayMs = phase.frameDelayMs (ms, videoDelay, bypass, maxMs);
    return sendWhenOnline ([delayMs] (HNetMessage& m, uint8_t a) { hnet::encodeDelay (m, a, delayMs); });
}

void DeviceModel::storeAndSendPhase (PhaseAsDelay& phase, int& phaseDeg, int degrees, bool noStore)
{
    if (! noStore)
        phaseDeg = degrees;
    // Must be set before the delay is sent again, since storeAndSendPhaseDelay reads it for both
    // the aux switch and the frame's delay. Offline it is still kept and takes effect with the
    // next delay that is sent.
    phase.effectivePhaseDeg = degrees;
    if (isOnline())
        (void) setTimeOfFlightCompensation (phase.lastTimeOfFlightMs, noStore);
}

void DeviceModel::storeVideoDelay (int ms, bool noStore)
{
    // Stored before the delay is sent again, because the delay senders add the field and not this
    // argument.
    if (! noStore)
        videoDelay = ms;
    setTimeOfFlightCompensation (timeOfFlight, noStore);
}

int DeviceModel::videoDelayMs() const
{
    return wholeNumber (videoDelay);
}

int DeviceModel::delayHeadroomMs (double maxMs) const
{
    // The fraction is cut off, so a positive headroom never exceeds what is left: a maximum of 200
    // with a time of flight of 2.5 gives 197. It turns negative when the time of flight lies above
    // the maximum.
    return wholeNumber (maxMs - timeOfFlight);
}

double DeviceModel::calibrationLevelOrZero() const
{
    // -999.0 is a marker and not a level, and the comparison is exact: -998.9 would be returned as
    // it stands.
    return calibrationLevel == -999.0 ? 0.0 : calibrationLevel;
}

bool DeviceModel::sendOperatingMode (const hnet::OperatingModeInputs& inputs)
{
    // The inputs are captured by reference, so the lambda has to run before this call returns and
    // must not be kept for later.
    return sendWhenOnline ([&inputs] (HNetMessage& m, uint8_t a) { hnet::encodeOperatingMode (m, a, inputs); });
}

bool DeviceModel::sendLevelOffsetAndStore (float offsetDb)
{
    if (! isOnline())
        return false;
    // Sent with noStore: the device gets the shifted level and is then told to store, while the
    // model keeps its own. A level of -6 with an offset of 2 sends -4 and leaves -6 here.
    setLevelSensitivity (levelSensitivity + offsetDb, true);
    return storeSettings();
}

// ---- second-generation commands ----

namespace
{
constexpr uint8_t kActivateControl = 0x01;
constexpr uint8_t kStatusSubCommand = 0x84;
constexpr int kStatusByteCount = 8;
constexpr int kFirstStatusByte = 2;
constexpr int kStatusLevelByte = 13;
constexpr uint8_t kStoreSubCommand = 0x33;
constexpr uint8_t kFactoryResetSubCommand = 0x34;
constexpr uint8_t kFactoryResetValue = 0xFF;
constexpr uint8_t kLedEnableSubCommand = 0x06;
constexpr uint8_t kStartupLevelParameter = 0x01;
constexpr uint8_t kStartupLevelSubParameter = 0x05;

int32_t standbyThresholdDb (int sensitivity)
{
    // 0 gives -75 dB and 1 gives -68 dB; any other setting, negative ones included, gives -61 dB.
    return sensitivity == 0 ? -75 : (sensitivity == 1 ? -68 : -61);
}
} // namespace

void DeviceModel::beginGen2Resend (bool broadcastStart)
{
    // Cleared first so that the settings sent afterwards include what bypass leaves out, such as
    // the group sensitivity.
    bypass = false;
    (void) sendRequestWhenOnline (HNetCommand::Control, { kActivateControl });   // reply not read
    // Does not depend on the request before it: the broadcast goes out even when this device
    // turned out to be offline.
    if (broadcastStart && engine != nullptr)
        engine->broadcastCommand4();
}

void DeviceModel::sendResendEnd (uint8_t value)
{
    // Tests the address as it stands, without the comparison that isOnline makes, so an address
    // that no longer matches is neither noticed nor cleared here.
    if (address == 0 || engine == nullptr)
        return;
    hnet::encodeGlobalFlag3D (*message, (uint8_t) address, value);
    (void) exchangeMessage();   // reply not read
}

bool DeviceModel::readGen2Status (int* statusBytes, double* value)
{
    if (! sendRequestWhenOnline (HNetCommand::StatusGen2, { kStatusSubCommand }))
        return false;

    HNetBuffer& reply = message->rx;
    // The bytes are read in sequence from position 2 to 9, then the position jumps to 13. Both
    // positions are set explicitly, so the level byte does not depend on how far the loop has
    // read.
    reply.position = kFirstStatusByte;
    for (int i = 0; i < kStatusByteCount; ++i)
    {
        const uint8_t byte = reply.readByte();
        if (statusBytes != nullptr)
            statusBytes[i] = byte;
    }
    reply.position = kStatusLevelByte;
    const uint8_t levelByte = reply.readByte();
    // The byte counts tenths of a dB below zero: 125 gives -12.5, and the lowest possible value is
    // -25.5.
    if (value != nullptr)
        *value = -(double) levelByte / 10.0;
    return true;
}

bool DeviceModel::sendGen2Store()
{
    return sendRequestWhenOnline (HNetCommand::Memory, { kStoreSubCommand, 0x00 });
}

bool DeviceModel::sendGen2FactoryReset()
{
    return sendRequestWhenOnline (HNetCommand::Memory, { kFactoryResetSubCommand, kFactoryResetValue });
}

bool DeviceModel::sendGen2AutoStandby (int delaySetting, int sensitivity)
{
    // Delay and threshold are two separate requests. If the first fails the second is not sent; if
    // only the second fails, the new delay is already in the device although the result is false.
    if (! sendWhenOnline ([delaySetting] (HNetMessage& m, uint8_t a) { hnet::encodeAutoStandbyDelay (m, a, delaySetting); }))
        return false;
    hnet::encodeAutoStandbyThreshold (*message, (uint8_t) address, standbyThresholdDb (sensitivity));
    return exchangeMessage();
}

bool DeviceModel::sendStartupLevelParameter (double dB)
{
    return sendWhenOnline ([dB] (HNetMessage& m, uint8_t a) {
        hnet::beginRequest (m, a, HNetCommand::DspParameter);
        m.tx.append (kStartupLevelParameter);
        m.tx.append (kStartupLevelSubParameter);
        // Levels above 0 dB are held to 0 before the conversion, so +3 is sent as 0 and -12 as
        // -12. The two parameter bytes must come before this word, and endRequest must come last
        // to finish the frame.
        hnet::appendWord24 (m.tx, hnet::Q23 (std::min (dB, 0.0)));
        hnet::endRequest (m);
    });
}

bool DeviceModel::sendGen2Led (int value)
{
    // Only the low byte is sent, so 257 would go out as 1.
    return sendRequestWhenOnline (HNetCommand::Power, { kLedEnableSubCommand, (uint8_t) (value & 0xFF) });
}

bool DeviceModel::setUserEqBand (const FilterBand& band)
{
    if (userEqBands.empty() || band.id < 1 || band.id > (int) userEqBands.size())
        return false;

    FilterBand computed = band;
    // Computed on a copy, so the stored coefficients match the band's values whatever coefficients
    // the caller passed in. Nothing is sent.
    computed.calculateCoefficients();
    userEqBands[(size_t) (band.id - 1)] = computed;
    return true;
}

void DeviceModel::setAesEbuChannels4 (int c1, int c2, int c3, int c4)
{
    // Fills the first four entries only; the entries behind them keep their values.
    aesEbuChannel[0] = c1;
    aesEbuChannel[1] = c2;
    aesEbuChannel[2] = c3;
    aesEbuChannel[3] = c4;
}

// Numbers count from 1. A number out of range gives 0, so a caller cannot tell it from a stored 0.
int DeviceModel::getAesEbuChannelByNumber (int n) const
{
    if (n < 1 || n > kAesEbuChannelCount)
        return 0;
    return aesEbuChannel[(size_t) (n - 1)];
}

bool DeviceModel::sendActivation()
{
    // Also ensures that the engine, used directly below, is not null. The final true means that
    // both requests were handed to the engine, not that the device acknowledged them.
    if (! isOnline())
        return false;

    hnet::encodeRequest (*message, (uint8_t) address, HNetCommand::Control, { 0x01 });
    (void) engine->exchange (*message);   // neither reply is read

    hnet::encodeDelayControl (*message, (uint8_t) address);
    (void) engine->exchange (*message);
    return true;
}

// Converting a double outside the range of int is undefined in C++, so such values are caught
// first: NaN gives 0 and 1e12 gives the largest int. In range the fraction is cut off towards
// zero, so -2.9 becomes -2.
int DeviceModel::wholeNumber (double value)
{
    if (std::isnan (value))
        return 0;
    if (value <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (value >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return (int) value;
}

double DeviceModel::parseLocaleFloat (const juce::String& text)
{
    return devicerecord::parseLocaleFloat (text);
}

double DeviceModel::phaseToDelayMs (int phaseDegrees, int frequencyHz)
{
    // Also keeps a frequency of 0 out of the divisions below.
    if (frequencyHz < 50)
        return 0.0;

    double seconds = 0.0;
    // The phase's share of one period, where a negative phase counts as the rest of the full turn.
    // At 100 Hz, 90 degrees give 0.25 / 100 s = 2.5 ms, and -90 degrees count as 270 and give 7.5
    // ms. Zero degrees fall through both cases and keep 0.
    if (phaseDegrees > 0)
        seconds = (phaseDegrees / 360.0) / frequencyHz;
    else if (phaseDegrees < 0)
        seconds = ((phaseDegrees + 360) / 360.0) / frequencyHz;

    // The seconds are rounded to single precision before the multiplication, which is itself done
    // in single precision. Computing in double and rounding at the end could give a different last
    // digit.
    const float ms = hnet::toSingle (seconds) * 1000.0f;
    return (double) ms;
}
