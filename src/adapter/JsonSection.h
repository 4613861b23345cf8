#pragma once

#include <juce_core/juce_core.h>

#include <optional>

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
// framework's variant converts it. A number that is not finite reads 0.
class Reader
{
public:
    explicit Reader (juce::var sectionObject);

    void read (const char* key, double& field) const;
    void read (const char* key, bool& field) const;
    void read (const char* key, juce::String& field) const;
    // The nested object of `key`; reads nothing when it is absent or not an object.
    Reader nested (const char* key) const;

private:
    const juce::var* find (const char* key) const;

    juce::var object;
};

// The members of one set message, in the order they are added.
class Writer
{
public:
    Writer();

    void add (const char* key, const juce::var& value);
    void addIf (bool include, const char* key, const juce::var& value)
    {
        if (include)
            add (key, value);
    }
    // A nested object is added only when it holds at least one member.
    void addIfNotEmpty (const char* key, const Writer& nestedMembers);
    bool isEmpty() const;

    // {"<section>": members} as one line of JSON, at most 15 decimal places.
    juce::String messageText (const juce::String& section) const;

private:
    juce::DynamicObject::Ptr members;
};
} // namespace jsonsection
