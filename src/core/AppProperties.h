#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// The program-wide user settings, as the controller reads and writes them. The application
// installs the file-backed one; tests use InMemoryAppProperties.
class AppProperties
{
public:
    virtual ~AppProperties() = default;

    virtual juce::String getValue (const juce::String& key, const juce::String& defaultValue) const = 0;
    virtual bool getBoolValue (const juce::String& key, bool defaultValue) const = 0;
    virtual void setValue (const juce::String& key, const juce::var& value) = 0;
    virtual void removeValue (const juce::String& key) = 0;
    // False when the cloud tokens are kept for this run only, so a login cannot outlive it.
    virtual bool canKeepLogin() const { return true; }
};

// The settings kept in memory only. Its lock is a leaf lock.
class InMemoryAppProperties : public AppProperties
{
public:
    juce::String getValue (const juce::String& key, const juce::String& defaultValue) const override;
    bool getBoolValue (const juce::String& key, bool defaultValue) const override;
    void setValue (const juce::String& key, const juce::var& value) override;
    void removeValue (const juce::String& key) override;

private:
    mutable std::mutex mutex;
    juce::StringPairArray values { false };   // keys compared with regard to case
};

// The installed settings; null until the application (or a test) installs one, and then every
// key reads as its default and nothing is stored.
extern AppProperties* appProperties;
