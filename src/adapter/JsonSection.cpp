/*
 * Turns the controller's JSON replies into typed fields and builds the JSON messages sent to it;
 * it also loads JSON settings files. On the way in, sectionOf picks one section from a reply and a
 * Reader copies its members into the caller's fields, leaving a field alone when its key is
 * absent. On the way out, a Writer collects members as finished JSON text, and messageText wraps
 * them under a section name. A number that is not finite is left out and only flagged, so the
 * sender must ask holdsNonFinite before sending.
 */
#include "JsonSection.h"

#include "devices/DeviceModel.h"
#include "platform/JsonText.h"
#include "platform/JsonWriter.h"

#include <array>
#include <charconv>
#include <cmath>

namespace jsonsection
{
namespace
{
constexpr int kMaxDecimalPlaces = 15;

// std::to_chars ignores the locale, so the decimal sign is always a point. It writes no closing
// zero, hence the string is built up to result.ptr.
std::string fixedText (double value, std::optional<int> decimals)
{
    // The longest fixed form of a double: 309 integer digits, or 324 decimals of the smallest.
    std::array<char, 400> buffer {};
    const auto result = decimals ? std::to_chars (buffer.data(), buffer.data() + buffer.size(), value,
                                                  std::chars_format::fixed, *decimals)
                                 : std::to_chars (buffer.data(), buffer.data() + buffer.size(), value,
                                                  std::chars_format::fixed);
    return std::string (buffer.data(), result.ptr);
}
} // namespace

// For "vol" this gives {"query":["vol"]}. The name goes in unescaped, so it must hold no quote or
// backslash.
juce::String queryText (const juce::String& section)
{
    return "{\"query\":[\"" + section + "\"]}";
}

// Nothing when the text does not parse, is not an object or lacks the section.
std::optional<juce::var> sectionOf (const juce::String& replyText, const juce::String& section)
{
    juce::var reply;
    if (platform::parseExternalJson (replyText, reply).failed())
        return std::nullopt;
    auto* object = reply.getDynamicObject();
    if (object == nullptr || ! object->hasProperty (section))
        return std::nullopt;
    return object->getProperty (section);
}

Reader::Reader (juce::var sectionObject) : object (std::move (sectionObject))
{
}

// Null also when the section is no object. The pointer leads into that object's own properties, so
// it must not outlive them.
const juce::var* Reader::find (const char* key) const
{
    if (auto* members = object.getDynamicObject())
        return members->getProperties().getVarPointer (key);
    return nullptr;
}

std::optional<platform::JsonNumber> Reader::number (const char* key) const
{
    if (const auto* value = find (key))
        return platform::readJsonNumber (*value);
    return std::nullopt;
}

// Takes the value without looking at wellFormed; a caller that has to refuse a malformed number
// calls number() itself, as volumeFrom does for "level".
void Reader::read (const char* key, double& field) const
{
    if (const auto value = number (key))
        field = value->value;
}

void Reader::read (const char* key, bool& field) const
{
    if (const auto* value = find (key))
        field = platform::readJsonBool (*value);
}

void Reader::read (const char* key, juce::String& field) const
{
    if (const auto* value = find (key))
        field = value->toString();
}

void Reader::read (const char* key, int& field) const
{
    if (const auto value = number (key))
        field = DeviceModel::wholeNumber (value->value);
}

// A missing key gives a Reader over an empty value that finds nothing, so callers can read on
// without a check and their fields keep their values.
Reader Reader::nested (const char* key) const
{
    if (const auto* value = find (key))
        return Reader (*value);
    return Reader (juce::var());
}

// The value must be finite, which Writer::add sees to. -23.37 stays "-23.37" and -20 becomes
// "-20.0".
std::string numberText (double value)
{
    // The shortest form that reads back as the same double, unless it needs more decimals than
    // the controller takes.
    std::string text = fixedText (value, std::nullopt);
    const auto point = text.find ('.');
    if (point != std::string::npos && text.size() - point - 1 > (size_t) kMaxDecimalPlaces)
    {
        // 0.1 + 0.2 needs 17 decimals, so it is rounded to "0.300000000000000" and trimmed to
        // "0.3". The loop keeps one digit after the point: 1e-20 ends as "0.0".
        text = fixedText (value, kMaxDecimalPlaces);
        while (text.back() == '0' && text[text.size() - 2] != '.')
            text.pop_back();
    }
    if (text.find ('.') == std::string::npos)
        text += ".0";
    return text;
}

std::string stringText (const juce::String& text)
{
    return platform::jsonStringText (text);
}

void Writer::add (const char* key, double value)
{
    if (! std::isfinite (value))
    {
        nonFinite = true;
        return;
    }
    members.emplace_back (key, numberText (value));
}

void Writer::add (const char* key, int value)
{
    std::array<char, 16> buffer {};
    const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value);
    members.emplace_back (key, std::string (buffer.data(), result.ptr));
}

void Writer::add (const char* key, const std::vector<juce::String>& texts)
{
    std::string text = "[";
    for (size_t i = 0; i < texts.size(); ++i)
        text += (i > 0 ? ", " : "") + stringText (texts[i]);
    members.emplace_back (key, text + "]");
}

// A flag raised in a listed object passes to this Writer, so asking the outermost one is enough.
void Writer::add (const char* key, const std::vector<Writer>& objects)
{
    std::string text = "[";
    for (size_t i = 0; i < objects.size(); ++i)
    {
        nonFinite = nonFinite || objects[i].nonFinite;
        text += (i > 0 ? ", " : "") + objects[i].objectText();
    }
    members.emplace_back (key, text + "]");
}

void Writer::add (const char* key, bool value)
{
    members.emplace_back (key, value ? "true" : "false");
}

void Writer::add (const char* key, const juce::String& value)
{
    members.emplace_back (key, stringText (value));
}

void Writer::addIfNotEmpty (const char* key, const Writer& nestedMembers)
{
    // Carried over before the empty test: a nested object whose only number was NaN has no
    // members, and its flag would otherwise be lost.
    nonFinite = nonFinite || nestedMembers.nonFinite;
    if (! nestedMembers.isEmpty())
        members.emplace_back (key, nestedMembers.objectText());
}

// Member values are already JSON text and go in as they are, in the order added: {"level": -20.0,
// "mute": false}.
std::string Writer::objectText() const
{
    std::string text = "{";
    for (size_t i = 0; i < members.size(); ++i)
    {
        if (i > 0)
            text += ", ";
        text += stringText (juce::String (members[i].first)) + ": " + members[i].second;
    }
    return text + "}";
}

// An empty var stands for every failure: no such file, not opened, too large or not parsable.
juce::var readSettingsFile (const juce::File& file)
{
    juce::var document;
    if (! file.existsAsFile())
        return document;
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return document;
    // Read at most one byte past the limit, so that a file that never ends (a device, a pipe)
    // is refused as too large instead of being read for ever.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) kMaxSettingsFileBytes + 1);
    if ((juce::int64) bytes.getSize() > kMaxSettingsFileBytes)
        return document;
    // A fresh var, so that nothing a failed parse may have left in `document` gets out.
    if (platform::parseExternalJson (bytes, document).failed())
        return juce::var();
    return document;
}

juce::String serialText (const juce::var& value)
{
    // Beyond 2^53 a double no longer holds every whole number: its digits would be invented.
    constexpr double kLargestExactWhole = 9007199254740992.0;
    if (value.isDouble())
    {
        const double number = value;
        // 12345.0 becomes "12345", while 1.5 falls through to toString. The bound also keeps the
        // cast within juce::int64.
        if (std::isfinite (number) && number == std::trunc (number) && std::abs (number) <= kLargestExactWhole)
            return juce::String ((juce::int64) number);
    }
    return value.toString();
}

juce::String Writer::messageText (const juce::String& section) const
{
    return juce::String ("{" + stringText (section) + ": " + objectText() + "}");
}
} // namespace jsonsection
