#include "JsonSection.h"

#include "platform/JsonText.h"

#include <cmath>

namespace jsonsection
{
namespace
{
constexpr int kMaxDecimalPlaces = 15;
} // namespace

juce::String queryText (const juce::String& section)
{
    return "{\"query\":[\"" + section + "\"]}";
}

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

const juce::var* Reader::find (const char* key) const
{
    if (auto* members = object.getDynamicObject())
        return members->getProperties().getVarPointer (key);
    return nullptr;
}

void Reader::read (const char* key, double& field) const
{
    if (const auto* value = find (key))
    {
        const auto number = static_cast<double> (*value);
        field = std::isfinite (number) ? number : 0.0;
    }
}

void Reader::read (const char* key, bool& field) const
{
    if (const auto* value = find (key))
        field = static_cast<bool> (*value);
}

void Reader::read (const char* key, juce::String& field) const
{
    if (const auto* value = find (key))
        field = value->toString();
}

Reader Reader::nested (const char* key) const
{
    if (const auto* value = find (key))
        return Reader (*value);
    return Reader (juce::var());
}

Writer::Writer() : members (new juce::DynamicObject())
{
}

void Writer::add (const char* key, const juce::var& value)
{
    members->setProperty (key, value);
}

void Writer::addIfNotEmpty (const char* key, const Writer& nestedMembers)
{
    if (! nestedMembers.isEmpty())
        add (key, juce::var (nestedMembers.members.get()));
}

bool Writer::isEmpty() const
{
    return members->getProperties().isEmpty();
}

juce::String Writer::messageText (const juce::String& section) const
{
    juce::DynamicObject::Ptr message (new juce::DynamicObject());
    message->setProperty (section, juce::var (members.get()));
    return juce::JSON::toString (juce::var (message.get()), true, kMaxDecimalPlaces);
}
} // namespace jsonsection
