#pragma once

#include "platform/JsonText.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The two patterns every section of the reference controller's settings follows: a query
// reads the section's keys into a fresh record, a setter builds one set message of the keys
// it adds.
namespace jsonsection
{
// {"query":["<section>"]}: the query of one section, without blanks.
juce::String queryText (const juce::String& section);

// The value of the member named `section` of a reply; nothing when the reply is not a JSON
// object holding that member.
std::optional<juce::var> sectionOf (const juce::String& replyText, const juce::String& section);

// Reads the keys of one section object into the fields of a fresh record. A key that is absent
// leaves its field alone (at the record's default); a present key is converted as the
// framework's variant converts well-formed values ("12" reads 12, "abc" 0, true 1), through
// platform::readJsonNumber and platform::readJsonBool. A number that is not finite reads 0.
class Reader
{
public:
    explicit Reader (juce::var sectionObject);

    void read (const char* key, double& field) const;
    void read (const char* key, bool& field) const;
    void read (const char* key, juce::String& field) const;
    // A whole number: truncated toward zero and held at the int limits, so that a huge or
    // fractional value never wraps around.
    void read (const char* key, int& field) const;
    // The value of `key` read as a number; nothing when the key is absent.
    std::optional<platform::JsonNumber> number (const char* key) const;
    // The nested object of `key`; reads nothing when it is absent or not an object.
    Reader nested (const char* key) const;
    // The value of `key` itself; nothing when the key is absent.
    const juce::var* find (const char* key) const;

private:

    juce::var object;
};

// The members of one set message, in the order they are added, written as JSON text by our own
// writer: locale-free, numbers with at most 15 decimal places, a whole double with ".0", an
// integer without, a blank after each colon and comma, every character outside printable ASCII
// escaped (frames carry one byte per character). A number that is not finite is never written:
// the writer only remembers that it was handed one.
class Writer
{
public:
    void add (const char* key, double value);
    void add (const char* key, int value);
    void add (const char* key, bool value);
    void add (const char* key, const juce::String& value);
    void add (const char* key, const char* value) { add (key, juce::String (value)); }
    // An array of texts, in order.
    void add (const char* key, const std::vector<juce::String>& texts);
    // An array of objects, in order; an object without members is written as {}.
    void add (const char* key, const std::vector<Writer>& objects);
    template <typename Value>
    void addIf (bool include, const char* key, const Value& value)
    {
        if (include)
            add (key, value);
    }
    // A nested object is added only when it holds at least one member.
    void addIfNotEmpty (const char* key, const Writer& nestedMembers);
    bool isEmpty() const { return members.empty(); }
    // True when a number that is not finite was added (here or in a nested object).
    bool holdsNonFinite() const { return nonFinite; }

    // {"<section>": members} as one line of JSON.
    juce::String messageText (const juce::String& section) const;

private:
    std::string objectText() const;

    std::vector<std::pair<std::string, std::string>> members;   // key and value, as JSON text
    bool nonFinite = false;
};

// A finite double as the writer writes it: -60.0, -23.37, 0.123456789012346.
std::string numberText (double value);
// A text as a JSON string, quotes included.
std::string stringText (const juce::String& text);

// The JSON document of a settings file from outside: void when the path is no file, cannot be
// read, is larger than kMaxSettingsFileBytes or holds no valid JSON.
constexpr juce::int64 kMaxSettingsFileBytes = 1024 * 1024;
juce::var readSettingsFile (const juce::File& file);

// The text form of a serial number: a whole number gives its digits (1e6 gives "1000000"),
// anything else the framework's text of the value.
juce::String serialText (const juce::var& value);
} // namespace jsonsection
