/*
 * Turns settings stored as text into numbers, and provides the store that holds them in memory.
 * The typed getters of the base class are built on containsKey() and getValue(), so they work the
 * same for every store. In the in-memory store each access takes the mutex, and a write that
 * changes something announces it after the mutex is released.
 */
#include "AppProperties.h"

#include "platform/TextDecoding.h"

#include <cmath>

AppProperties* appProperties = nullptr;

namespace
{
// Without a message loop there is no one to tell (and the framework asserts).
void announce (juce::ChangeBroadcaster& broadcaster)
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        broadcaster.sendChangeMessage();
}
} // namespace

int AppProperties::getIntValue (const juce::String& key, int defaultValue) const
{
    if (! containsKey (key))
        return defaultValue;
    // A key that exists never falls back to the default here, whatever its text holds.
    return platform::leadingInteger (getValue (key, {}));
}

double AppProperties::getDoubleValue (const juce::String& key, double defaultValue) const
{
    if (! containsKey (key))
        return defaultValue;
    const double value = getValue (key, {}).trim().getDoubleValue();
    // A stored infinity or NaN gives the default instead of reaching the caller's arithmetic.
    return std::isfinite (value) ? value : defaultValue;
}

juce::String InMemoryAppProperties::getValue (const juce::String& key, const juce::String& defaultValue) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // The key is tested rather than the text, so a stored empty text is returned as it is.
    return values.containsKey (key) ? values[key] : defaultValue;
}

// Stored as the framework's property files store a var: "1"/"0" for flags, numbers as text.
bool InMemoryAppProperties::getBoolValue (const juce::String& key, bool defaultValue) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (! values.containsKey (key))
        return defaultValue;
    const juce::String text = values[key].trim();
    // "2" and "True" read as true; "0", "false" and "yes" read as false, since the last two have
    // no leading number.
    return text.equalsIgnoreCase ("true") || text.getIntValue() != 0;
}

bool InMemoryAppProperties::containsKey (const juce::String& key) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return values.containsKey (key);
}

void InMemoryAppProperties::setValue (const juce::String& key, const juce::var& value)
{
    const juce::String text = value.isBool() ? juce::String ((bool) value ? "1" : "0") : value.toString();
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Texts are compared, so writing 1 over a stored true ("1") announces nothing. The key
        // test is needed because a missing key also reads as empty: storing "" under a new key is
        // still a change.
        if (values.containsKey (key) && values[key] == text)
            return;
        values.set (key, text);
    }
    // Outside the inner scope, so the broadcaster is not called with the mutex held.
    announce (changeBroadcaster);
}

void InMemoryAppProperties::removeValue (const juce::String& key)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (! values.containsKey (key))
            return;
        values.remove (juce::StringRef (key));
    }
    announce (changeBroadcaster);
}
