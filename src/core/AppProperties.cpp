#include "AppProperties.h"

AppProperties* appProperties = nullptr;

juce::String InMemoryAppProperties::getValue (const juce::String& key, const juce::String& defaultValue) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return values.containsKey (key) ? values[key] : defaultValue;
}

// Stored as the framework's property files store a var: "1"/"0" for flags, numbers as text.
bool InMemoryAppProperties::getBoolValue (const juce::String& key, bool defaultValue) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (! values.containsKey (key))
        return defaultValue;
    const juce::String text = values[key].trim();
    return text.equalsIgnoreCase ("true") || text.getIntValue() != 0;
}

void InMemoryAppProperties::setValue (const juce::String& key, const juce::var& value)
{
    const std::lock_guard<std::mutex> lock (mutex);
    values.set (key, value.isBool() ? juce::String ((bool) value ? "1" : "0") : value.toString());
}

void InMemoryAppProperties::removeValue (const juce::String& key)
{
    const std::lock_guard<std::mutex> lock (mutex);
    values.remove (juce::StringRef (key));
}
