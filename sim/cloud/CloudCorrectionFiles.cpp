/*
 * Answers requests for microphone and headphone correction files over three GET routes. A lookup
 * tries the bytes seeded by a test first, then generates a flat file if the serial has a known
 * form, and otherwise reports that the file was not found. The route handlers and the service
 * object share one state through a shared pointer, and its mutex guards the two maps of seeded
 * files. Seeding may therefore happen while requests are being served, and takes effect from the
 * next lookup.
 */
#include "CloudCorrectionFiles.h"
#include "CloudJson.h"

#include "sim/SimMicrophoneFiles.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace sim
{
namespace
{
constexpr int kFlatBands = 6;

// Both bounds are inclusive. With `fewest` at 1, an empty text is refused before the loop, which
// would otherwise let it pass.
bool isDigits (const std::string& text, size_t fewest, size_t most)
{
    if (text.size() < fewest || text.size() > most)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool isKnownMicrophone (const std::string& serial)
{
    return isDigits (serial, 1, 6);
}

bool isKnownFileType (const std::string& type)
{
    return type == "correction" || type == "filter";
}

// The headphone serial without its tag, when the whole is a known headphone.
std::optional<std::string> knownHeadphoneSerial (const std::string& name)
{
    std::string serial = name;
    // At most one tag is removed: "1234_LL" becomes "1234". Without the break, "12_LR_LL" would
    // lose both tags and pass as "12"; as it is, "12_LR" remains and fails the digit test. The
    // size test leaves a bare "_LL" untouched, which fails too.
    for (const char* tag : { "_LL", "_LR", "_VL", "_VR" })
        if (serial.size() > 3 && serial.compare (serial.size() - 3, 3, tag) == 0)
        {
            serial.resize (serial.size() - 3);
            break;
        }
    if (! isDigits (serial, 1, 8))
        return std::nullopt;
    return serial;
}

// Builds the bands numbered 1 to 6, alike but for that number; a gain of 0 is what makes the
// correction flat. The var takes shared ownership of the band object, so nothing here deletes it.
juce::var flatBands()
{
    juce::Array<juce::var> bands;
    for (int i = 1; i <= kFlatBands; ++i)
    {
        auto* band = new juce::DynamicObject();
        band->setProperty ("type", "NOTCH");
        band->setProperty ("x", i);
        band->setProperty ("fc", 1000);
        band->setProperty ("g", 0);
        band->setProperty ("q", 1);
        bands.add (juce::var (band));
    }
    return bands;
}

using cloudjson::object;

// The second argument puts the whole JSON text on one line.
std::string jsonText (const juce::var& value)
{
    return juce::JSON::toString (value, true).toStdString();
}

// Used by the two download routes. The check route reports a missing file with the same message
// but leaves the status at the route's default.
CloudRoute notFound()
{
    CloudRoute route;
    route.status = 404;
    route.body = R"({"message":"MicFileNotFound"})";
    return route;
}

CloudRoute file (std::string bytes, const char* contentType)
{
    CloudRoute route;
    route.body = std::move (bytes);
    route.contentType = contentType;
    return route;
}
} // namespace

struct CloudCorrectionFiles::State
{
    std::mutex mutex;
    // Keyed by serial and file type, so a seeded "filter" leaves the generated "correction" of the
    // same serial in place.
    std::map<std::pair<std::string, std::string>, std::string> microphoneFiles;
    // Keyed by the name exactly as requested, tag included: seeding "1234_LL" changes neither
    // "1234" nor "1234_LR".
    std::map<std::string, std::string> headphoneFiles;

    // Returns a copy of the bytes, so the caller can go on using them after the lock is released,
    // even if a test seeds the same key again.
    std::optional<std::string> seededMicrophone (const std::string& serial, const std::string& type)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = microphoneFiles.find ({ serial, type });
        return found != microphoneFiles.end() ? std::optional<std::string> (found->second) : std::nullopt;
    }

    std::optional<std::string> seededHeadphone (const std::string& name)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = headphoneFiles.find (name);
        return found != headphoneFiles.end() ? std::optional<std::string> (found->second) : std::nullopt;
    }

    // The bytes served for a microphone's file of the type; nothing for an unknown one.
    std::optional<std::string> microphoneFile (const std::string& serial, const std::string& type)
    {
        // Seeds come before the serial test, so a test can replace the flat file of "123" or serve
        // a serial such as "ABC" that would otherwise be unknown.
        if (auto seeded = seededMicrophone (serial, type))
            return seeded;
        if (! isKnownMicrophone (serial))
            return std::nullopt;
        if (type == "correction")
            return flatMicrophoneCorrectionText (juce::String (serial));
        if (type == "filter")
            return filterText (serial);
        return std::nullopt;
    }
};

CloudCorrectionFiles::CloudCorrectionFiles (CloudServer& server) : state (std::make_shared<State>())
{
    const std::string root = CloudServer::kFitoraRootPath;

    CloudRoute check;
    // For the two known types this uses the same lookup as the download, so a check and the
    // download after it agree unless a file is seeded in between.
    check.answer = [state = state] (const CloudRequestRecord& request) {
        const std::string type = request.field ("file_type");
        const bool exists = isKnownFileType (type) && state->microphoneFile (request.field ("mic_serial"), type).has_value();
        return file (exists ? R"({"message":"MicFileExists"})" : R"({"message":"MicFileNotFound"})", "application/json");
    };
    server.setRoute ("GET", root + "check-mic.php", check);

    CloudRoute microphone;
    // The serial arrives as "mic_sn" here but as "mic_serial" in the check.
    microphone.answer = [state = state] (const CloudRequestRecord& request) {
        const std::string type = request.field ("file_type");
        const auto bytes = state->microphoneFile (request.field ("mic_sn"), type);
        if (! bytes.has_value())
            return notFound();
        return file (*bytes, type == "filter" ? "application/json" : "text/plain");
    };
    server.setRoute ("GET", root + "download-mic.php", microphone);

    CloudRoute headphone;
    headphone.answer = [state = state] (const CloudRequestRecord& request) {
        const std::string name = request.field ("hp_serial");
        if (auto seeded = state->seededHeadphone (name))
            return file (*seeded, "application/json");
        // The generated text carries the serial without its tag: a request for "1234_LL" gets a
        // file whose "sn" is "1234".
        if (const auto serial = knownHeadphoneSerial (name))
            return file (headphoneText (*serial), "application/json");
        return notFound();
    };
    server.setRoute ("GET", root + "download-hp.php", headphone);
}

// Seeding the same serial and type again replaces the earlier bytes.
void CloudCorrectionFiles::seedMicrophoneFile (const std::string& serial, const std::string& type, const std::string& bytes)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->microphoneFiles[{ serial, type }] = bytes;
}

void CloudCorrectionFiles::seedHeadphoneFile (const std::string& name, const std::string& bytes)
{
    const std::lock_guard<std::mutex> lock (state->mutex);
    state->headphoneFiles[name] = bytes;
}

// The serial is written as a JSON string, which keeps leading zeros: "0042" stays "0042".
std::string CloudCorrectionFiles::filterText (const std::string& serial)
{
    const juce::var filter = object ({ { "gaindb", 0 }, { "sos", flatBands() } });
    return jsonText (object ({ { "mic", object ({ { "sn", juce::String (serial) }, { "filt", filter } }) } }));
}

// Unlike the microphone filter, which is a single object, "filt" is an array here, with one entry
// for "L" and one for "R".
std::string CloudCorrectionFiles::headphoneText (const std::string& serial)
{
    juce::Array<juce::var> channels;
    for (const char* id : { "L", "R" })
        channels.add (object ({ { "id", id }, { "gaindb", 0 }, { "sr", 48000 }, { "sos", flatBands() } }));
    return jsonText (object ({ { "hp", object ({ { "sn", juce::String (serial) }, { "spl1vrms", 0.1 }, { "filt", channels } }) } }));
}
} // namespace sim
