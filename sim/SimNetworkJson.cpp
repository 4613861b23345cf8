/*
 * Turns a JSON description into a ready simulated network and puts it behind a simulated USB
 * adapter. Text and file input both end in describeNetwork, which fills a local result: the
 * adapter first, then the devices in list order, each reader stopping at the first error with its
 * reason in `error`. The room is shared state, created by whichever comes first, the microphone or
 * a device's "room", and then reused. makeSimHidBackend afterwards takes the finished description
 * and plugs its network into a new backend.
 */
#include "SimNetworkJson.h"

#include "SimDeviceFactory.h"
#include "SimReferenceController.h"
#include "SimRoom.h"
#include "platform/JsonText.h"

#include <cmath>
#include <limits>

namespace sim
{
namespace
{
// The largest id that fits the three id bytes (id2 id1 id0) of an address assignment.
constexpr int64_t kMaxUniqueId = 0xFFFFFF;

// A JSON object; var::isObject also holds for lists.
bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

// A whole number (a fraction is cut off), or false when the value lies beyond the int range.
bool readInt (const juce::var& value, int& result)
{
    constexpr double kLowest = std::numeric_limits<int>::min();
    constexpr double kHighest = std::numeric_limits<int>::max();
    // Cutting the fraction before the range check lets 2147483647.9 pass as 2147483647. The check
    // has to precede the cast, because casting a double beyond the int range is undefined.
    const double number = std::trunc (platform::readJsonNumber (value).value);
    if (number < kLowest || number > kHighest)
        return false;
    result = (int) number;
    return true;
}

// Takes a JSON integer, a text of decimal digits or a "0x" hex text, so "0x10A001" and "1089537"
// give the same id. `id` is written only on success.
bool readId (const juce::var& value, uint32_t& id)
{
    // Stays -1 for every form not recognised below (a fraction, a list, a missing value), so the
    // one range check at the end refuses those along with 0.
    int64_t parsed = -1;
    if (value.isInt() || value.isInt64())
        parsed = (int64_t) static_cast<juce::int64> (value);
    else if (value.isString())
    {
        const juce::String text = value.toString().trim();
        if (text.startsWithIgnoreCase ("0x") && text.length() > 2 && text.substring (2).containsOnly ("0123456789abcdefABCDEF"))
            parsed = text.substring (2).getHexValue64();
        else if (text.isNotEmpty() && text.containsOnly ("0123456789"))
            parsed = text.getLargeIntValue();
    }
    if (parsed < 1 || parsed > kMaxUniqueId)
        return false;
    id = (uint32_t) parsed;
    return true;
}

// Replaces the default texts of a state with those the entry gives.
void readTexts (const juce::var& entry, SimDeviceState& state)
{
    // Presence decides, not content: an empty text given in the entry still replaces the default.
    if (entry.hasProperty ("identity"))
        state.identityText = entry["identity"].toString().toStdString();
    if (entry.hasProperty ("version"))
        state.versionText = entry["version"].toString().toStdString();
    if (entry.hasProperty ("serial"))
        state.serialNumber = entry["serial"].toString().toStdString();
}

bool readNumber (const juce::var& value, double lowest, double highest, double& result);

// The adapter's "microphone" object: only the reference controller has one.
bool readAdapterMicrophone (const juce::var& entry, SimNetwork& network, uint32_t adapterId, juce::String& error)
{
    constexpr double kQuietestMicrophoneDb = 0.0, kLoudestMicrophoneDb = 140.0;
    constexpr int kLongestMicrophoneSerial = 10;
    // Finds the adapter just added by its id. The cast gives null for an adapter of another class,
    // which is how a microphone on a legacy adapter is noticed.
    auto* controller = dynamic_cast<SimReferenceController*> (network.findDevice (adapterId));
    // The comma expression stores the reason and then yields false; the readers here report their
    // errors in this form.
    if (controller == nullptr)
        return (error = "only the reference controller (generation 6) has a \"microphone\"", false);
    if (! isJsonObject (entry))
        return (error = "adapter \"microphone\" is not an object", false);
    double levelDb = 0.0;
    // Unlike the numbers of a "room", the level is required: a missing key reads as a void value,
    // which readNumber refuses.
    if (! readNumber (entry["levelDb"], kQuietestMicrophoneDb, kLoudestMicrophoneDb, levelDb))
        return (error = "microphone \"levelDb\" is not a number in 0 .. 140", false);
    // A serial written as a JSON number becomes an empty text here and is refused by the next
    // check.
    const juce::String serial = entry["serial"].isString() ? entry["serial"].toString() : juce::String();
    if (serial.isEmpty() || serial.length() > kLongestMicrophoneSerial || ! serial.containsOnly ("0123456789"))
        return (error = "microphone \"serial\" is not a text of 1 to 10 digits", false);
    plugMeasurementMicrophone (network, *controller, levelDb, serial.toStdString());
    return true;
}

bool readAdapter (const juce::var& entry, SimNetwork& network, juce::String& error)
{
    if (! isJsonObject (entry))
        return (error = "\"adapter\" is not an object", false);
    int generation = 0;
    if (! readInt (entry["generation"], generation) || (generation != 4 && generation != 5 && generation != 6))
        return (error = "adapter generation must be 4, 5 or 6", false);

    // The state brings a default id with it, which stays in force when the entry has no "id".
    SimDeviceState state = makeAdapterState (generation);
    if (entry.hasProperty ("id") && ! readId (entry["id"], state.uniqueId))
        return (error = "adapter id is not in 1 .. 0xFFFFFF", false);
    readTexts (entry, state);
    // Copied now because the state is moved into the device below, and the microphone still needs
    // the id to find it.
    const uint32_t adapterId = state.uniqueId;
    if (! network.addDevice (makeSimDevice (std::move (state), entry)))
        return (error = "adapter id is not unique", false);
    // The microphone comes last, since its reader looks the controller up on the network.
    return ! entry.hasProperty ("microphone") || readAdapterMicrophone (entry["microphone"], network, adapterId, error);
}

// A JSON number (not a text) that is finite and within the range.
bool readNumber (const juce::var& value, double lowest, double highest, double& result)
{
    // Booleans and missing values fail here too. On any failure `result` keeps its old value, so a
    // caller's default survives.
    if (! (value.isInt() || value.isInt64() || value.isDouble()))
        return false;
    const double number = value;
    // The finite check is needed besides the bounds: both comparisons are false for NaN. The
    // bounds themselves are allowed values.
    if (! std::isfinite (number) || number < lowest || number > highest)
        return false;
    result = number;
    return true;
}

// The device's "room" object: how it sounds at the measurement microphone.
bool readRoom (const juce::var& room, uint32_t id, SimNetwork& network, const juce::String& where, juce::String& error)
{
    if (! isJsonObject (room))
        return (error = where + "\"room\" is not an object", false);

    SimRoomEntry entry;
    // An absent key counts as success and leaves the field at its SimRoomEntry default; only a
    // present but wrong value sets the error.
    const auto number = [&] (const char* key, double lowest, double highest, double& field) {
        if (! room.hasProperty (key))
            return true;
        if (readNumber (room[key], lowest, highest, field))
            return true;
        error = where + "room \"" + key + "\" is not a number in " + juce::String (lowest) + " .. " + juce::String (highest);
        return false;
    };
    // readNumber writes a double, so the latency passes through this local, which starts at the
    // entry's default. A value of 730.9 ends up as 730 samples.
    double latency = entry.latencySamples;
    if (! number ("timeOfFlightMs", 0.0, 1000.0, entry.timeOfFlightMs) || ! number ("sensitivityDb", -200.0, 0.0, entry.sensitivityDb)
        || ! number ("latencySamples", 0.0, 48000.0, latency))
        return false;
    entry.latencySamples = (int) latency;

    const juce::var filters = room["filters"];
    // Void means the key is absent, which is allowed and leaves the entry without filters from the
    // description.
    if (! filters.isVoid() && ! filters.isArray())
        return (error = where + "room \"filters\" is not a list", false);
    if (const auto* list = filters.getArray())
    {
        if (list->size() > SimRoomEntry::kMaxFilters)
            return (error = where + "room \"filters\" holds more than " + juce::String (SimRoomEntry::kMaxFilters), false);
        for (const auto& filter : *list)
        {
            SimRoomEntry::Peak peak;
            // All three filter fields are required. A list item that is no object fails at its
            // first field, so the error then names "hz".
            const auto field = [&] (const char* key, double lowest, double highest, double& value) {
                if (isJsonObject (filter) && readNumber (filter[key], lowest, highest, value))
                    return true;
                error = where + "room filter \"" + key + "\" is not a number in " + juce::String (lowest) + " .. " + juce::String (highest);
                return false;
            };
            if (! field ("hz", 1.0, 23999.0, peak.frequencyHz) || ! field ("db", -40.0, 40.0, peak.gainDb)
                || ! field ("q", 0.1, 100.0, peak.q))
                return false;
            entry.peaks.push_back (peak);
        }
    }

    // Devices share one room with each other and with the microphone. Setting a new one each time
    // would lose the entries and background level already stored, so one is made only when the
    // network has none.
    auto simRoom = network.room();
    if (simRoom == nullptr)
    {
        simRoom = std::make_shared<SimRoom>();
        network.setRoom (simRoom);
    }
    simRoom->setEntry (id, entry);
    return true;
}

// Adds one list entry as a device and then, if given, its room data. `index` counts from 0, so
// errors about the first entry begin with "device 0: ".
bool readDevice (const juce::var& entry, int index, SimNetwork& network, juce::String& error)
{
    const juce::String where = "device " + juce::String (index) + ": ";
    if (! isJsonObject (entry))
        return (error = where + "not an object", false);
    const juce::String model = entry["model"].toString();
    if (model.isEmpty())
        return (error = where + "no \"model\"", false);
    uint32_t id = 0;
    // A node has no default id, so this key is required, unlike the adapter's.
    if (! readId (entry["id"], id))
        return (error = where + "\"id\" is not in 1 .. 0xFFFFFF", false);

    SimDeviceState state = makeNodeState (id, model.toStdString());
    readTexts (entry, state);
    // The id may also clash with the adapter's, even a default one, because the adapter joined
    // earlier. List order matters beyond this: it decides which unaddressed node answers [FF FE]
    // first.
    if (! network.addDevice (makeSimDevice (std::move (state), entry)))
        return (error = where + "id " + juce::String::toHexString ((int) id) + " is not unique", false);
    return ! entry.hasProperty ("room") || readRoom (entry["room"], id, network, where, error);
}

// Expects the parse outcome together with its root and checks the outcome before it looks at the
// root. On failure the half-built network is dropped with the local result.
bool describeNetwork (const juce::Result& parsed, const juce::var& root, SimNetworkDescription& description,
                      juce::String& error)
{
    if (parsed.failed())
        return (error = "not JSON: " + parsed.getErrorMessage(), false);
    if (! isJsonObject (root))
        return (error = "the description is not an object", false);

    SimNetworkDescription result;
    result.network = std::make_shared<SimNetwork>();

    // Absent keys keep the defaults of SimNetworkDescription: 256-byte reports and no latency.
    if (root.hasProperty ("reportSize"))
    {
        if (! readInt (root["reportSize"], result.reportSize)
            || (result.reportSize != 65 && result.reportSize != 256))
            return (error = "reportSize must be 65 or 256", false);
    }
    if (root.hasProperty ("latencyMicros"))
    {
        if (! readInt (root["latencyMicros"], result.latencyMicros))
            return (error = "latencyMicros is beyond the int range", false);
        if (result.latencyMicros < 0)
            return (error = "latencyMicros must not be negative", false);
    }

    if (root.hasProperty ("adapter") && ! readAdapter (root["adapter"], *result.network, error))
        return false;

    const juce::var devices = root["devices"];
    if (! devices.isVoid() && ! devices.isArray())
        return (error = "\"devices\" is not a list", false);
    if (const auto* list = devices.getArray())
        for (int i = 0; i < list->size(); ++i)
            if (! readDevice (list->getReference (i), i, *result.network, error))
                return false;

    // The caller's description changes only here, after everything was read; on any error it keeps
    // its former content.
    description = std::move (result);
    return true;
}
} // namespace

// Sets the controller's reported levels and the room's background to the same value, so that both
// agree. The controller's fields are written without taking the network's lock, so call this while
// no other thread exchanges frames. The serial is stored unchecked; the digits rule is applied by
// the JSON reader.
void plugMeasurementMicrophone (SimNetwork& network, SimReferenceController& controller, double levelDb,
                                const std::string& serial)
{
    controller.monitor.micPlugged = true;
    controller.monitor.micRms = levelDb;
    controller.monitor.micPeak = levelDb;
    controller.microphone.sn = serial;
    auto room = network.room();
    if (room == nullptr)
    {
        room = std::make_shared<SimRoom>();
        network.setRoom (room);
    }
    // A room that was already there keeps its place on the network; this gives it the new
    // background level.
    room->setBackgroundLevelDb (levelDb);
}

bool parseSimNetworkJson (const juce::String& json, SimNetworkDescription& description, juce::String& error)
{
    juce::var root;
    const juce::Result parsed = platform::parseExternalJson (json, root);
    return describeNetwork (parsed, root, description, error);
}

bool loadSimNetworkFile (const juce::File& file, SimNetworkDescription& description, juce::String& error)
{
    // Checked first so that a wrong path is reported as a missing file and not as bad JSON.
    if (! file.existsAsFile())
        return (error = "no file " + file.getFullPathName(), false);
    juce::var root;
    const juce::Result parsed = platform::parseExternalJsonFile (file, root);
    return describeNetwork (parsed, root, description, error);
}

std::unique_ptr<SimHidBackend> makeSimHidBackend (const SimNetworkDescription& description, platform::UsbAdapterIds ids)
{
    auto backend = std::make_unique<SimHidBackend>();
    backend->setLatencyMicros (description.latencyMicros);

    SimHidBackend::DeviceSpec spec;
    spec.vendorId = ids.vendorId;
    // Any size other than 65 selects the 256-byte product id. The size is not checked again here,
    // so a description built by hand must hold 65 or 256.
    spec.productId = description.reportSize == 65 ? ids.productId65 : ids.productId256;
    spec.path = kSimAdapterPath;
    spec.serialNumber = L"SIM-HNET";
    spec.reportSize = description.reportSize;
    backend->plug (spec, description.network);
    return backend;
}
} // namespace sim
