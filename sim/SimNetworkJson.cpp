#include "SimNetworkJson.h"

#include "SimDeviceFactory.h"
#include "platform/JsonText.h"

#include <cmath>
#include <limits>

namespace sim
{
namespace
{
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
    const double number = std::trunc (platform::readJsonNumber (value).value);
    if (number < kLowest || number > kHighest)
        return false;
    result = (int) number;
    return true;
}

bool readId (const juce::var& value, uint32_t& id)
{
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
    if (entry.hasProperty ("identity"))
        state.identityText = entry["identity"].toString().toStdString();
    if (entry.hasProperty ("version"))
        state.versionText = entry["version"].toString().toStdString();
    if (entry.hasProperty ("serial"))
        state.serialNumber = entry["serial"].toString().toStdString();
}

bool readAdapter (const juce::var& entry, SimNetwork& network, juce::String& error)
{
    if (! isJsonObject (entry))
        return (error = "\"adapter\" is not an object", false);
    int generation = 0;
    if (! readInt (entry["generation"], generation) || (generation != 4 && generation != 5 && generation != 6))
        return (error = "adapter generation must be 4, 5 or 6", false);

    SimDeviceState state = makeAdapterState (generation);
    if (entry.hasProperty ("id") && ! readId (entry["id"], state.uniqueId))
        return (error = "adapter id is not in 1 .. 0xFFFFFF", false);
    readTexts (entry, state);
    if (! network.addDevice (makeSimDevice (std::move (state), entry)))
        return (error = "adapter id is not unique", false);
    return true;
}

bool readDevice (const juce::var& entry, int index, SimNetwork& network, juce::String& error)
{
    const juce::String where = "device " + juce::String (index) + ": ";
    if (! isJsonObject (entry))
        return (error = where + "not an object", false);
    const juce::String model = entry["model"].toString();
    if (model.isEmpty())
        return (error = where + "no \"model\"", false);
    uint32_t id = 0;
    if (! readId (entry["id"], id))
        return (error = where + "\"id\" is not in 1 .. 0xFFFFFF", false);

    SimDeviceState state = makeNodeState (id, model.toStdString());
    readTexts (entry, state);
    if (! network.addDevice (makeSimDevice (std::move (state), entry)))
        return (error = where + "id " + juce::String::toHexString ((int) id) + " is not unique", false);
    return true;
}

bool describeNetwork (const juce::Result& parsed, const juce::var& root, SimNetworkDescription& description,
                      juce::String& error)
{
    if (parsed.failed())
        return (error = "not JSON: " + parsed.getErrorMessage(), false);
    if (! isJsonObject (root))
        return (error = "the description is not an object", false);

    SimNetworkDescription result;
    result.network = std::make_shared<SimNetwork>();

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

    description = std::move (result);
    return true;
}
} // namespace

bool parseSimNetworkJson (const juce::String& json, SimNetworkDescription& description, juce::String& error)
{
    juce::var root;
    const juce::Result parsed = platform::parseExternalJson (json, root);
    return describeNetwork (parsed, root, description, error);
}

bool loadSimNetworkFile (const juce::File& file, SimNetworkDescription& description, juce::String& error)
{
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
    spec.productId = description.reportSize == 65 ? ids.productId65 : ids.productId256;
    spec.path = kSimAdapterPath;
    spec.serialNumber = L"SIM-HNET";
    spec.reportSize = description.reportSize;
    backend->plug (spec, description.network);
    return backend;
}
} // namespace sim
