/*
 * Passes login values to and from the global appProperties, testing its pointer on each call so
 * that callers need no settings check of their own.
 */
#include "StoredLogin.h"

#include "AppProperties.h"

namespace storedlogin
{
juce::String read (const char* key)
{
    return appProperties != nullptr ? appProperties->getValue (key, {}) : juce::String();
}

void write (const char* key, const juce::var& value)
{
    if (appProperties != nullptr)
        appProperties->setValue (key, value);
}

void empty (std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        write (key, juce::String());
}
} // namespace storedlogin
