#pragma once

#include <juce_events/juce_events.h>

#include <mutex>

// The program-wide user settings, as the controller reads and writes them. The application
// installs the file-backed one; tests use InMemoryAppProperties.
class AppProperties
{
public:
    virtual ~AppProperties() = default;

    virtual juce::String getValue (const juce::String& key, const juce::String& defaultValue) const = 0;
    virtual bool getBoolValue (const juce::String& key, bool defaultValue) const = 0;
    virtual bool containsKey (const juce::String& key) const = 0;
    // Flags are stored as "1"/"0", integers in decimal, whole doubles as "20.0", others in their
    // shortest form ("1.5"), texts unchanged.
    virtual void setValue (const juce::String& key, const juce::var& value) = 0;
    virtual void removeValue (const juce::String& key) = 0;
    // False when the cloud tokens are kept for this run only, so a login cannot outlive it.
    virtual bool canKeepLogin() const { return true; }

    // Told on the message thread after a write that creates a key or changes its text (or
    // removes it), and after announceChange; several announcements arrive as one callback.
    virtual juce::ChangeBroadcaster& changes() = 0;
    // Reaches the listeners even when no value changed.
    void announceChange() { changes().sendChangeMessage(); }

    // The leading integer of the stored text ("20.0" reads 20); the default when the key is missing.
    int getIntValue (const juce::String& key, int defaultValue) const;
    // The stored number; the default when the key is missing or holds no finite number.
    double getDoubleValue (const juce::String& key, double defaultValue) const;
};

// The settings kept in memory only. Its lock is a leaf lock.
class InMemoryAppProperties : public AppProperties
{
public:
    juce::String getValue (const juce::String& key, const juce::String& defaultValue) const override;
    bool getBoolValue (const juce::String& key, bool defaultValue) const override;
    bool containsKey (const juce::String& key) const override;
    void setValue (const juce::String& key, const juce::var& value) override;
    void removeValue (const juce::String& key) override;
    juce::ChangeBroadcaster& changes() override { return changeBroadcaster; }

private:
    juce::ChangeBroadcaster changeBroadcaster;
    mutable std::mutex mutex;
    juce::StringPairArray values { false };   // keys compared with regard to case
};

// The installed settings; null until the application (or a test) installs one, and then every
// key reads as its default and nothing is stored.
extern AppProperties* appProperties;
